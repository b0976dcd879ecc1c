#include "gfx/SceneGuard.h"

#include "gfx/GraphicsException.h"
#include "support/FakeContext.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using test::FakeContext;

TEST(SceneGuard, EndsTheSceneExactlyWhenItBegan)
{
    struct Case
    {
        const char* name;
        bool failBegin;
        bool bodyThrows;
        bool failEnd;
        std::vector<std::string> calls;
        /// The message of the exception that leaves the scope, "" for none.
        const char* error;
    };
    const Case cases[] = {
        {"quiet scope", false, false, false, {"context.beginScene", "context.endScene"}, ""},
        {"throwing body", false, true, false, {"context.beginScene", "context.endScene"}, "body failed"},
        {"throwing beginScene", true, false, false, {}, "fake failure: context.beginScene"},
        {"throwing endScene", false, false, true, {"context.beginScene"}, "fake failure: context.endScene"},
        // The body's error is the one that arrives; the second is logged.
        {"throwing body and endScene", false, true, true, {"context.beginScene"}, "body failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<FakeContext> context = new FakeContext();
        if (c.failBegin)
            context->log.failOn("context.beginScene");
        if (c.failEnd)
            context->log.failOn("context.endScene");
        std::string error;
        try
        {
            gfx::SceneGuard guard(context.get());
            EXPECT_EQ(2, context->getRefCount());
            if (c.bodyThrows)
                throw std::runtime_error("body failed");
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.calls, context->log.calls);
        EXPECT_EQ(1, context->getRefCount());
    }
}

TEST(SceneGuard, KeepsTheContextAliveForItsScope)
{
    FakeContext* raw = new FakeContext();
    {
        lang::Ptr<FakeContext> holder = raw;
        gfx::SceneGuard guard(raw);
        holder = nullptr;
        // The guard's reference is the last one now.
        EXPECT_EQ(1, raw->getRefCount());
        EXPECT_EQ(1, raw->sceneDepth);
    }
    // Reaching here without a sanitizer report: the guard released and
    // deleted the context after ending the scene.
}
