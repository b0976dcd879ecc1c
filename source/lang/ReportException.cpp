#include "lang/ReportException.h"

#include "lang/Throwable.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lang
{

namespace
{

// Without a window system of its own the core has no box to show: the text
// goes to standard error and the default (first) button is taken. The host
// installs its message box at start.
ReportChoice presentOnStandardError(const char* title, const char* message)
{
    std::string text = std::string(title) + ": " + message + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return ReportChoice::Abort;
}

std::atomic<ExceptionPresenter> presenter{nullptr};

} // namespace

ExceptionPresenter setExceptionPresenter(ExceptionPresenter replacement)
{
    return presenter.exchange(replacement);
}

void reportException(const Throwable& e)
{
    ExceptionPresenter present = presenter.load();
    if (!present)
        present = presentOnStandardError;
    if (present("C++ Exception Generated!", e.what()) == ReportChoice::Abort)
    {
        std::fflush(nullptr);
        std::_Exit(-1);
    }
}

} // namespace lang
