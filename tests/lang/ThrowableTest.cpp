/*
 * Checks that building a Throwable, Exception or FormatException from a Format logs exactly one
 * warning on the "Throwable" channel, while copying, assigning and default construction log
 * nothing. It also checks that an exception keeps its Format and formatted text, and that a bad
 * pattern surfaces as a FormatException. throwException must throw a copy, and reportException
 * must pass title and message to the installed presenter. Retry and Ignore return to the caller;
 * Abort, or the default presenter with no user, ends the process with status 255.
 */
#include "lang/Exception.h"
#include "lang/FormatException.h"
#include "lang/Log.h"
#include "lang/ReportException.h"

#include "support/CapturingLogListener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace
{

using lang::Exception;
using lang::Format;
using lang::FormatException;
using lang::Throwable;

TEST(Throwable, BuildingFromAFormatLogsOneWarning)
{
    struct Case
    {
        const char* name;
        // Each lambda captures nothing, so it converts to this plain function pointer; the object
        // it builds is destroyed before the lambda returns.
        void (*build)();
        const char* message;
    };
    const Case cases[] = {
        {"Throwable", [] { Throwable t(Format("boom {0}", 1)); }, "boom 1"},
        {"Exception", [] { Exception e(Format("bad {0}", "thing")); }, "bad thing"},
        {"FormatException", [] { FormatException e(Format("text")); }, "text"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made inside the loop so each case takes only the records its own build produced.
        test::CapturingLogListener log;
        c.build();
        const auto records = log.take();
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ("Throwable", records[0].channel);
        EXPECT_EQ(lang::log::WARNING, records[0].level);
        // The formatted text is quoted inside a fixed wrapper: "boom {0}" with 1 must give Created
        // Throwable( "boom 1" ).
        EXPECT_EQ(std::string("Created Throwable( \"") + c.message + "\" )", records[0].message);
        EXPECT_TRUE(records[0].hasFile);
    }
}

TEST(Throwable, CopiesAndDefaultConstructionLogNothing)
{
    // Built before the listener exists, so its own creation warning is not among the captured
    // records.
    const Exception original(Format("once"));
    test::CapturingLogListener log;
    Exception copy(original);
    Exception assigned;
    assigned = original;
    const Exception empty;
    EXPECT_TRUE(log.take().empty());
    EXPECT_STREQ("once", copy.what());
    EXPECT_STREQ("once", assigned.what());
    EXPECT_EQ("once", copy.getFormat().getPattern());
    // A default-constructed exception has an empty message and a Format with no arguments.
    EXPECT_STREQ("", empty.what());
    EXPECT_EQ(0, empty.getFormat().getArgCount());
}

TEST(Throwable, KeepsItsFormatAndMessage)
{
    const Exception e(Format("{0} of {1}", 3, "four"));
    EXPECT_STREQ("3 of four", e.what());
    EXPECT_EQ("{0} of {1}", e.getFormat().getPattern());
    EXPECT_EQ(2, e.getFormat().getArgCount());
    EXPECT_EQ("four", e.getFormat().getArg(1).getText());
}

TEST(Throwable, BadPatternSurfacesAsFormatException)
{
    test::CapturingLogListener log;
    try
    {
        // The pattern names argument 5 while only one is given, so formatting throws while the
        // Exception is still being constructed.
        Exception e(Format("broken {5}", 1));
        FAIL() << "the exception was built";
    }
    catch (const FormatException& e)
    {
        // Index 8 is the position of the digit 5 in "broken {5}", counting from 0.
        EXPECT_STREQ("Failed to format \"broken {5}\", invalid argument index at 8", e.what());
    }
    // Only the FormatException was created.
    const auto records = log.on("Throwable", lang::log::WARNING);
    // That single warning must carry the formatting error's text.
    ASSERT_EQ(1u, records.size());
    EXPECT_NE(std::string::npos, records[0].message.find("invalid argument index"));
}

TEST(Throwable, ThrowExceptionThrowsACopyCaughtByEveryBase)
{
    const Exception original(Format("thrown"));
    try
    {
        lang::throwException(original);
    }
    catch (const Exception& e)
    {
        EXPECT_STREQ("thrown", e.what());
        // The caught object is a separate copy, not the original that was passed in.
        EXPECT_NE(&original, &e);
    }
    // The same throw is also caught as Throwable and as std::exception, so both are bases of
    // Exception.
    EXPECT_THROW(lang::throwException(original), Throwable);
    EXPECT_THROW(lang::throwException(original), std::exception);
}

// Records what the presenter was shown and answers with a fixed choice.
struct PresenterProbe
{
    // The presenter is installed as a plain function pointer, so what it sees and what it answers
    // live in statics.
    static lang::ReportChoice answer;
    static std::string title;
    static std::string message;
    static int calls;

    static lang::ReportChoice present(const char* t, const char* m)
    {
        title = t;
        message = m;
        ++calls;
        return answer;
    }
};
lang::ReportChoice PresenterProbe::answer = lang::ReportChoice::Ignore;
std::string PresenterProbe::title;
std::string PresenterProbe::message;
int PresenterProbe::calls = 0;

// setExceptionPresenter returns the presenter it replaces; this scope keeps it and puts it back on
// destruction, so later tests see the original.
class PresenterScope
{
public:
    explicit PresenterScope(lang::ExceptionPresenter presenter)
        : previous(lang::setExceptionPresenter(presenter))
    {
    }
    ~PresenterScope() { lang::setExceptionPresenter(previous); }

private:
    lang::ExceptionPresenter previous;
};

TEST(ReportException, RetryAndIgnoreReturnToTheCaller)
{
    PresenterScope scope(&PresenterProbe::present);
    for (lang::ReportChoice choice : {lang::ReportChoice::Retry, lang::ReportChoice::Ignore})
    {
        PresenterProbe::answer = choice;
        // Reset for each choice so the count shows exactly one call per report.
        PresenterProbe::calls = 0;
        lang::reportException(Exception(Format("could not load {0}", "level.lua")));
        EXPECT_EQ(1, PresenterProbe::calls);
        // The title is fixed and does not come from the exception; only the message carries the
        // formatted text.
        EXPECT_EQ("C++ Exception Generated!", PresenterProbe::title);
        EXPECT_EQ("could not load level.lua", PresenterProbe::message);
    }
}

TEST(ReportExceptionDeathTest, AbortEndsTheProcessWithStatus255)
{
    // The block runs in a child process, so installing the probe here does not reach later tests;
    // "returned" would print only if reportException came back.
    EXPECT_EXIT(
        {
            PresenterProbe::answer = lang::ReportChoice::Abort;
            lang::setExceptionPresenter(&PresenterProbe::present);
            lang::reportException(Exception(Format("fatal")));
            fprintf(stderr, "returned\n");
        },
        ::testing::ExitedWithCode(255), "");
}

TEST(ReportExceptionDeathTest, DefaultPresenterWithoutUserPrintsAndAborts)
{
    // The variable tells the default presenter that no user is present; nullptr selects that
    // default, which must print "title: message" to stderr, with the plus signs escaped for the
    // regex.
    EXPECT_EXIT(
        {
            setenv("TARVOLO_NONINTERACTIVE", "1", 1);
            lang::setExceptionPresenter(nullptr);
            lang::reportException(Exception(Format("no user here")));
            fprintf(stderr, "returned\n");
        },
        ::testing::ExitedWithCode(255), "C\\+\\+ Exception Generated!: no user here");
}

} // namespace
