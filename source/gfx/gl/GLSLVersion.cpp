#include "gfx/gl/GLSLVersion.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace gfx
{
namespace gl2
{

bool isGLSLVersionSupported(const char* version)
{
    if (version == nullptr)
        return false;
    const char* dot = std::strchr(version, '.');
    if (dot == nullptr)
        return true;
    // atoi's reading, but saturating instead of overflowing on long digit runs.
    const long major = std::strtol(std::string(version, dot).c_str(), nullptr, 10);
    const char* minorEnd = std::strchr(dot + 1, '.');
    const std::string minorText = minorEnd ? std::string(dot + 1, minorEnd) : std::string(dot + 1);
    const long minor = std::strtol(minorText.c_str(), nullptr, 10);
    return major > 1 || (major == 1 && minor >= 20);
}

} // namespace gl2
} // namespace gfx
