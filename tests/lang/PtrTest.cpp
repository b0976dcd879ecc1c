/*
 * Tests the intrusive reference counting of lang::Object through lang::Ptr. A Ptr retains the
 * object when it is set and releases it when reset or destroyed, and the last release deletes the
 * object. Counted and Chain count their destructor runs in an int owned by the caller, so each
 * test sees exactly when an object dies. The Object tests show that the count belongs to the
 * object, not to its value.
 */
#include "lang/Ptr.h"

#include <gtest/gtest.h>

namespace
{

// Counts destructor runs so tests see exactly when an object dies.
struct Counted : lang::Object
{
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

TEST(Ptr, NullHoldsNothing)
{
    lang::Ptr<Counted> p;
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_FALSE(p);
    lang::Ptr<Counted> q(nullptr);
    // Assigning a null Ptr to a null Ptr must touch no object.
    q = p;
    EXPECT_EQ(q.get(), nullptr);
}

TEST(Ptr, LastReleaseDestroysOnce)
{
    int deaths = 0;
    {
        lang::Ptr<Counted> a(new Counted(&deaths));
        EXPECT_EQ(a->getRefCount(), 1);
        lang::Ptr<Counted> b(a);
        EXPECT_EQ(a->getRefCount(), 2);
        // Resetting one of two owners drops the count to 1 and must not delete the object.
        a = nullptr;
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(b->getRefCount(), 1);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(Ptr, SelfAssignmentOfSoleOwnerKeepsObjectAlive)
{
    int deaths = 0;
    lang::Ptr<Counted> p(new Counted(&deaths));
    // With a count of 1, releasing before retaining would delete the object. Both the Ptr form and
    // the raw-pointer form of self-assignment must keep it alive.
    p = p;
    p = p.get();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p->getRefCount(), 1);
}

// The new value is only reachable through the old one: retaining first keeps
// it alive while the old one is released.
struct Chain : lang::Object
{
    explicit Chain(int* deaths) : deaths(deaths) {}
    ~Chain() override { ++*deaths; }
    int* deaths;
    lang::Ptr<Chain> next;
};

TEST(Ptr, AssigningObjectOnlyTheOldValueKeptAlive)
{
    int deaths = 0;
    lang::Ptr<Chain> head(new Chain(&deaths));
    head->next = new Chain(&deaths);
    head = head->next;
    EXPECT_EQ(deaths, 1);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->getRefCount(), 1);
}

TEST(Ptr, SwapTouchesNoCount)
{
    int deaths = 0;
    lang::Ptr<Counted> a(new Counted(&deaths));
    lang::Ptr<Counted> b;
    Counted* raw = a.get();
    // swap exchanges the pointers only, so the count stays 1.
    a.swap(b);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.get(), raw);
    EXPECT_EQ(raw->getRefCount(), 1);
}

TEST(Object, CopyStartsWithCountZeroAndAssignmentKeepsCount)
{
    int deaths = 0;
    lang::Ptr<Counted> a(new Counted(&deaths));
    lang::Ptr<Counted> a2(a);
    // A copied or assigned Object starts at count 0 and keeps its own count. Assigning into *a
    // leaves its 2 because two Ptrs still hold it.
    Counted copy(*a);
    EXPECT_EQ(copy.getRefCount(), 0);
    copy = *a;
    EXPECT_EQ(copy.getRefCount(), 0);
    *a = copy;
    EXPECT_EQ(a->getRefCount(), 2);
}

TEST(Object, StackObjectLivesByItsScope)
{
    int deaths = 0;
    {
        Counted local(&deaths);
        EXPECT_EQ(local.getRefCount(), 0);
    }
    EXPECT_EQ(deaths, 1);
}

} // namespace
