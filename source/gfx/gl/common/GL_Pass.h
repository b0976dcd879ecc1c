#pragma once

#include "gfx/gl/GL_State.h"
#include "gfx/gl/common/ShaderProgram.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace gfx
{
namespace gl2
{

/// One pass of an effect technique: its render state and its program.
/// Clones of an effect copy the state and share the program.
class GL_Pass : public lang::Object
{
public:
    GL_Pass(const std::string& name, const lang::Ptr<ShaderProgram>& program);
    ~GL_Pass() override;

    GL_State state;
    std::string name;
    lang::Ptr<ShaderProgram> program;
};

} // namespace gl2
} // namespace gfx
