/*
 * Runs gfx::LockGuard over a fake primitive through combinations of failing lock, throwing body
 * and failing unlock, checking the calls the context logs, the exception that leaves the scope and
 * that the primitive's reference count returns to 1. Failed calls are not logged, so a failing
 * lock leaves no entries and a failing unlock leaves only the lock.
 */
#include "gfx/LockGuard.h"

#include "gfx/GraphicsException.h"
#include "support/FakeContext.h"
#include "support/FakePrimitive.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using test::FakeContext;

TEST(LockGuard, UnlocksExactlyWhenTheLockSucceeded)
{
    struct Case
    {
        const char* name;
        bool failLock;
        bool bodyThrows;
        bool failUnlock;
        std::vector<std::string> calls;
        /// The message of the exception that leaves the scope, "" for none.
        const char* error;
    };
    const Case cases[] = {
        {"quiet scope", false, false, false, {"primitive.lock(2)", "primitive.unlock"}, ""},
        {"throwing body", false, true, false, {"primitive.lock(2)", "primitive.unlock"}, "body failed"},
        {"throwing lock", true, false, false, {}, "fake failure: primitive.lock"},
        {"throwing unlock", false, false, true, {"primitive.lock(2)"}, "fake failure: primitive.unlock"},
        // The body's error is the one that arrives; the second is logged.
        {"throwing body and unlock", false, true, true, {"primitive.lock(2)"}, "body failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<FakeContext> context = new FakeContext();
        lang::Ptr<gfx::Primitive> primitive =
            context->createPrimitive(gfx::Primitive::TRIANGLE_LIST, gfx::VertexFormat(), 3, 0, 0);
        // Drops the entries left by createPrimitive so only the guard's calls are compared.
        context->log.calls.clear();
        if (c.failLock)
            context->log.failOn("primitive.lock");
        if (c.failUnlock)
            context->log.failOn("primitive.unlock");
        std::string error;
        try
        {
            gfx::LockGuard guard(primitive.get(), gfx::ContextObject::LOCK_WRITE);
            // Inside the scope the guard holds its own reference.
            EXPECT_EQ(2, primitive->getRefCount());
            // If the unlock failure escaped the guard while this exception unwinds the stack,
            // std::terminate would end the run, so the body's error has to be the one that
            // arrives.
            if (c.bodyThrows)
                throw std::runtime_error("body failed");
        }
        catch (const std::exception& e)
        {
            // Records whichever exception left the scope; the string stays empty when none did.
            error = e.what();
        }
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.calls, context->log.calls);
        EXPECT_EQ(1, primitive->getRefCount());
        primitive = nullptr;
    }
}
