#pragma once

namespace gfx
{
namespace gl2
{

/// Does the GL_SHADING_LANGUAGE_VERSION text `version` promise GLSL 1.20?
/// The text is split at '.': with two parts or more, the major version
/// (atoi of the first) must be at least 1 and a major 1 needs a minor (atoi
/// of the second) of at least 20, so "1.2" fails. A text without '.' passes;
/// null, which drivers give for a broken version override, fails.
bool isGLSLVersionSupported(const char* version);

} // namespace gl2
} // namespace gfx
