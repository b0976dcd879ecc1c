#pragma once

namespace lang
{

class Throwable;

/// The buttons of the box that reports an exception, in their order.
enum class ReportChoice
{
    Abort,
    Retry,
    Ignore,
};

/// Shows `message` under `title` and returns the user's choice.
using ExceptionPresenter = ReportChoice (*)(const char* title, const char* message);

/// Replaces the presenter (the host installs its message box; tests install
/// their own so that nothing blocks); null restores the default, which writes
/// "title: message" to standard error and takes Abort. Returns the previous
/// presenter.
ExceptionPresenter setExceptionPresenter(ExceptionPresenter presenter);

/// Shows the message of `e` in a box titled "C++ Exception Generated!" with
/// Abort, Retry and Ignore. Abort ends the process at once, without
/// unwinding, with status -1; Retry and Ignore return.
void reportException(const Throwable& e);

} // namespace lang
