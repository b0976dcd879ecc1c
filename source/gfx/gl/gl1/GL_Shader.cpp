#include "gfx/gl/gl1/GL_Shader.h"

namespace gfx
{
namespace gl1
{

GL_Shader::~GL_Shader() {}

} // namespace gl1
} // namespace gfx
