#pragma once

#include <string>

namespace framework
{

/// Writes `text` to standard error in one write call, so that lines from
/// several threads never interleave; retries only what a short write left.
void writeDebugOutput(const std::string& text);

} // namespace framework
