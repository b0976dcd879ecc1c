#pragma once

#include "lang/Log.h"

/// The host's log records: function "run", channel "Framework", INFO.
#define HOST_LOG(...) ::lang::log::write(__FILE__, "run", "Framework", __LINE__, ::lang::log::INFO, __VA_ARGS__)
