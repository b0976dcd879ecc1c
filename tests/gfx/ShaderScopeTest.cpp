/*
 * Tests that ShaderScope and ShaderPassScope bracket their scope with begin/beginPass and
 * endPass/end in nested order. An end that fails while another exception unwinds is logged rather
 * than thrown. An end that fails on a normal scope exit throws GraphicsException.
 */
#include "gfx/GraphicsException.h"
#include "gfx/Shader.h"
#include "gfx/ShaderPassScope.h"
#include "gfx/ShaderScope.h"
#include "support/CapturingLogListener.h"
#include "support/FakeContext.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using test::FakeContext;

TEST(ShaderScope, BeginsAndEndsAroundItsScopeWithThePassCount)
{
    lang::Ptr<FakeContext> context(new FakeContext);
    lang::Ptr<gfx::Shader> shader(context->createShader("fx", 0));
    // Drops the calls made while creating the shader, so only the scopes' calls are compared.
    context->log.calls.clear();
    {
        gfx::ShaderScope scope(shader.get());
        EXPECT_EQ(1, scope.getPassCount());
        // Declared after the shader scope, so it is destroyed first and endPass comes before end.
        gfx::ShaderPassScope pass(shader.get(), 0);
    }
    EXPECT_EQ((std::vector<std::string>{"shader.begin", "shader.beginPass(0)", "shader.endPass", "shader.end"}),
              context->log.calls);
}

TEST(ShaderScope, EndsThatFailWhileUnwindingAreLoggedAndTheFirstErrorArrives)
{
    lang::Ptr<FakeContext> context(new FakeContext);
    lang::Ptr<gfx::Shader> shader(context->createShader("fx", 0));
    test::CapturingLogListener log;
    // Both ends fail, yet the runtime_error thrown in the block must be the exception that reaches
    // the catch.
    context->log.failOn("shader.endPass");
    context->log.failOn("shader.end");
    try
    {
        gfx::ShaderScope scope(shader.get());
        gfx::ShaderPassScope pass(shader.get(), 0);
        throw std::runtime_error("first");
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ("first", e.what());
    }
    std::vector<std::string> unwinding;
    // Keeps the first word of each unwinding message, which names the failed call, so the order of
    // the two ends is checked.
    for (const test::CapturedRecord& r : log.take())
        if (r.message.find("while unwinding") != std::string::npos)
            unwinding.push_back(r.message.substr(0, r.message.find(' ')));
    EXPECT_EQ((std::vector<std::string>{"endPass", "end"}), unwinding);
}

TEST(ShaderScope, AnEndThatFailsOutsideUnwindingThrows)
{
    lang::Ptr<FakeContext> context(new FakeContext);
    lang::Ptr<gfx::Shader> shader(context->createShader("fx", 0));
    context->log.failOn("shader.end");
    EXPECT_THROW({ gfx::ShaderScope scope(shader.get()); }, gfx::GraphicsException);
    context->log.failOn("shader.endPass");
    // Begins the shader directly, so only the pass scope's failing endPass is under test.
    shader->begin();
    EXPECT_THROW({ gfx::ShaderPassScope pass(shader.get(), 0); }, gfx::GraphicsException);
}

} // namespace
