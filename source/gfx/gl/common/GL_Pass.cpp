/*
 * Builds a pass with default render state around a program that other passes may share.
 */
#include "gfx/gl/common/GL_Pass.h"

namespace gfx
{
namespace gl2
{

GL_Pass::GL_Pass(const std::string& name, const lang::Ptr<ShaderProgram>& program)
    : state(), name(name), program(program)
{
}

GL_Pass::~GL_Pass() {}

} // namespace gl2
} // namespace gfx
