#pragma once

// An OpenGL context of the test's own on a hidden window, with GLEW set up
// and the library's state record (compiled into the test) reset to it.

#include "../GLTestSupport.h"

#include "gfx/gl/GL_State.h"

#include <GL/glew.h>

#include <string>
#include <vector>

namespace gltest
{

class GLStateFixture : public ::testing::Test
{
protected:
    GLStateFixture() : window(16, 16), context(nullptr) {}

    void SetUp() override
    {
        if (!window.error.empty())
        {
            if (inCI())
                FAIL() << window.error;
            GTEST_SKIP() << window.error;
        }
        context = SDL_GL_CreateContext(window.get());
        ASSERT_NE(nullptr, context) << SDL_GetError();
        ASSERT_EQ(GLEW_OK, glewInit());
        gfx::gl2::resetGLState();
        gfx::gl2::GL_State().apply(true);
    }
    void TearDown() override
    {
        if (context != nullptr)
            SDL_GL_DeleteContext(context);
    }

    static std::vector<char> source(const std::string& text)
    {
        std::vector<char> bytes(text.begin(), text.end());
        bytes.push_back('\0');
        return bytes;
    }

    TestWindow window;
    SDL_GLContext context;
};

} // namespace gltest
