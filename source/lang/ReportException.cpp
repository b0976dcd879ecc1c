#include "lang/ReportException.h"

#include "lang/Throwable.h"
#include "lang/sdl/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace lang
{

namespace
{

ReportChoice presentInMessageBox(const char* title, const char* message)
{
    static const char* const buttons[] = {"Abort", "Retry", "Ignore"};
    switch (showMessageBox(title, message, buttons, 3))
    {
    case 1:
        return ReportChoice::Retry;
    case 2:
        return ReportChoice::Ignore;
    default:
        return ReportChoice::Abort;
    }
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
        present = presentInMessageBox;
    if (present("C++ Exception Generated!", e.what()) == ReportChoice::Abort)
    {
        std::fflush(nullptr);
        std::_Exit(-1);
    }
}

} // namespace lang
