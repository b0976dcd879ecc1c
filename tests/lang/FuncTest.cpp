/*
 * Tests for lang::Func, which holds a FuncBase that calls a member function on an object,
 * optionally with a string argument. They cover repeated calls, clones that own their argument,
 * and empty or moved-from holders.
 */
#include "lang/Func.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

struct Target
{
    int calls = 0;
    std::string last;
    void run() { ++calls; }
    void take(const std::string& text) { last = text; }
};

TEST(Func, CallsBoundMemberFunction)
{
    Target t;
    lang::Func f(&Target::run, &t);
    f.get()->call();
    f.get()->call();
    EXPECT_EQ(t.calls, 2);
}

TEST(Func, CloneOfTextDelegateOwnsItsArgument)
{
    Target t;
    std::unique_ptr<lang::FuncBase> clone;
    {
        std::string text = "http://example.invalid/check";
        lang::Func f(&Target::take, &t, text);
        // Both the string and the original holder end before the call, so the clone must keep its
        // own copy of the text.
        clone.reset(f.get()->clone());
        text.assign("changed");
    }
    clone->call();
    EXPECT_EQ(t.last, "http://example.invalid/check");
}

TEST(Func, EmptyHolderAndMoveOwnership)
{
    lang::Func empty;
    EXPECT_EQ(empty.get(), nullptr);

    Target t;
    lang::Func a(&Target::run, &t);
    lang::Func b(std::move(a));
    // The move leaves the source empty.
    EXPECT_EQ(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    b.get()->call();
    EXPECT_EQ(t.calls, 1);
}

} // namespace
