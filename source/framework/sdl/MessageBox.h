#pragma once

#include "lang/ReportException.h"

namespace framework
{

/// True without a display (neither DISPLAY nor WAYLAND_DISPLAY set) or with
/// TARVOLO_NONINTERACTIVE=1: no box may open and wait for a user.
bool isNonInteractive();

/// Shows a modal box without owner window and returns the index of the
/// chosen button. Works before SDL_Init. In the non-interactive mode, or when
/// no box can be shown, writes title and text to standard error and returns
/// 0, the default (first) button.
int showMessageBox(const char* title, const char* message, const char* const* buttons, int count);

/// The exception presenter the host installs: Abort, Retry and Ignore in a
/// box (standard error and Abort in the non-interactive mode).
lang::ReportChoice presentInMessageBox(const char* title, const char* message);

} // namespace framework
