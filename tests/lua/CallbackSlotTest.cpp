/*
 * Tests that CallbackSlot binds an object pointer to a member function pointer and later calls it
 * through invoke with the result and argument types spelled out. The call must reach overrides
 * declared in the second base of a multiply inherited class. A slot counts as empty when it is
 * default-built, cleared, or bound to a null object, and invoking an empty slot returns 0 without
 * calling anything.
 */
#include "lua/CallbackSlot.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct Listener
{
    virtual ~Listener() {}
    virtual int onData(const char* data, int size) = 0;
    // Enlarges Listener so the Progress subobject lies further into Request, away from the start
    // of the object.
    int padding[4] = {};
};

struct Progress
{
    virtual ~Progress() {}
    // Stores the negated value, so a call that missed the override would leave -0.5 instead of 50.
    virtual void onProgress(float done) { last = -done; }
    float last = 0;
};

// The override lives in the second base: the slot must reach it on the
// right subobject.
class Request : public Listener, public Progress
{
public:
    int onData(const char*, int size) override
    {
        // Accumulates across calls, so the two invocations return 3 and then 3+2 = 5.
        received += size;
        return received;
    }
    void onProgress(float done) override { last = done * scale; }
    std::string name() const { return label; }

    int received = 0;
    float scale = 100;
    std::string label = "request";
};

TEST(CallbackSlot, CallsTheOverrideOnTheRightSubobject)
{
    Request request;
    // The member pointer belongs to Progress but the object is a Request, so the call must adjust
    // to the Progress subobject and dispatch virtually: 0.5 * 100 = 50.
    CallbackSlot progress(&request, &Progress::onProgress);
    progress.invoke<void, float>(0.5f);
    EXPECT_EQ(request.last, 50.0f);

    CallbackSlot data(&request, &Listener::onData);
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((data.invoke<int, const char*, int>("abc", 3)), 3);
    EXPECT_EQ((data.invoke<int, const char*, int>("de", 2)), 5);

    CallbackSlot name(&request, &Request::name);
    EXPECT_EQ(name.invoke<std::string>(), "request");
}

TEST(CallbackSlot, EmptyClearAndAssign)
{
    Request request;
    struct Case
    {
        const char* name;
        CallbackSlot slot;
        bool empty;
    };
    CallbackSlot assigned;
    assigned.assign(CallbackSlot(&request, &Request::onData));
    CallbackSlot cleared(&request, &Request::onData);
    cleared.clear();
    Request* none = nullptr;
    const Case cases[] = {
        {"default", CallbackSlot(), true},
        {"bound", CallbackSlot(&request, &Request::onData), false},
        {"cleared", cleared, true},
        {"assigned", assigned, false},
        {"null object", CallbackSlot(none, &Request::onData), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.slot.isEmpty(), c.empty);
    }
    EXPECT_EQ((assigned.invoke<int, const char*, int>("x", 4)), 4);
    // An empty slot calls nothing.
    EXPECT_EQ((cleared.invoke<int, const char*, int>("x", 4)), 0);
    // The total is 4, not 8, which shows the cleared slot's call never reached the request.
    EXPECT_EQ(request.received, 4);
}

} // namespace
