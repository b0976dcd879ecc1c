#include "gfx/gl/common/ShaderProgram.h"

namespace gfx
{
namespace gl2
{

ShaderProgram* currentProgram = nullptr;

ShaderProgram::~ShaderProgram() {}

} // namespace gl2
} // namespace gfx
