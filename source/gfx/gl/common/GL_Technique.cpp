/*
 * Builds a named technique whose passes are appended in order and retained through lang::Ptr.
 */
#include "gfx/gl/common/GL_Technique.h"

namespace gfx
{
namespace gl2
{

GL_Technique::GL_Technique(const std::string& name) : name(name), passes() {}

GL_Technique::~GL_Technique() {}

void GL_Technique::addPass(GL_Pass* pass)
{
    passes.push_back(lang::Ptr<GL_Pass>(pass));
}

} // namespace gl2
} // namespace gfx
