// The parts of GL_State that call no OpenGL function: the default block and
// the pass keys of effect files. Applying a block lives with the library's
// OpenGL code (gfx/gl/GL_State.cpp), so effects load without OpenGL.
#include "gfx/gl/GL_State.h"

#include "gfx/GraphicsException.h"

#include <cstring>

namespace gfx
{
namespace gl2
{

namespace
{

const int32_t UNSET_RECT[4] = {-10000, -10000, 10000, 10000};

// Capabilities the default block lists, all off.
const GLenum DEFAULT_CAPABILITIES[] = {
    GL_CULL_FACE,
    GL_POLYGON_OFFSET_FILL,
    GL_SAMPLE_ALPHA_TO_COVERAGE,
    GL_SAMPLE_COVERAGE,
    0x80AB,
    GL_TEXTURE_2D,
    0x0DE2,
    0x0DE3,
    0x0DE4,
    0x0DE5,
    0x0DE6,
    0x0DE7,
    0x0DE8,
    GL_SCISSOR_TEST,
    GL_STENCIL_TEST,
    GL_DEPTH_TEST,
    GL_BLEND,
    GL_DITHER,
};

// Pairs the spelling used in an effect file with the OpenGL enum that toEnum returns for it.
struct EnumName
{
    const char* name;
    GLenum value;
};

// The spellings are upper case and matched exactly: "back" or "Back" throws.
const EnumName CULL_FACES[] = {{"FRONT", GL_FRONT}, {"BACK", GL_BACK}, {"FRONT_AND_BACK", GL_FRONT_AND_BACK}};
const EnumName DEPTH_FUNCTIONS[] = {{"NEVER", GL_NEVER},   {"ALWAYS", GL_ALWAYS},    {"LESS", GL_LESS},
                                    {"LEQUAL", GL_LEQUAL}, {"EQUAL", GL_EQUAL},      {"GREATER", GL_GREATER},
                                    {"GEQUAL", GL_GEQUAL}, {"NOTEQUAL", GL_NOTEQUAL}};
const EnumName BLEND_EQUATIONS[] = {{"FUNC_ADD", GL_FUNC_ADD},
                                    {"FUNC_SUBTRACT", GL_FUNC_SUBTRACT},
                                    {"FUNC_REVERSE_SUBTRACT", GL_FUNC_REVERSE_SUBTRACT}};
// Only the names listed here are accepted as source factors. SRC_COLOR is not among them, so it
// throws here even though it is a valid destination.
const EnumName BLEND_SOURCES[] = {{"ZERO", GL_ZERO},
                                  {"ONE", GL_ONE},
                                  {"DST_COLOR", GL_DST_COLOR},
                                  {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
                                  {"SRC_ALPHA_SATURATE", GL_SRC_ALPHA_SATURATE},
                                  {"SRC_ALPHA", GL_SRC_ALPHA},
                                  {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
                                  {"DST_ALPHA", GL_DST_ALPHA},
                                  {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA}};
// DST_COLOR and SRC_ALPHA_SATURATE are not accepted as destination factors, unlike for the source.
const EnumName BLEND_DESTINATIONS[] = {
    {"ZERO", GL_ZERO},           {"ONE", GL_ONE},
    {"SRC_COLOR", GL_SRC_COLOR}, {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
    {"SRC_ALPHA", GL_SRC_ALPHA}, {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
    {"DST_ALPHA", GL_DST_ALPHA}, {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA}};

// Every rejected value ends here, so a pass key with a bad value never changes its field.
[[noreturn]] void unsupportedValue(const std::string& value)
{
    throw GraphicsException(lang::Format("Unsupported value \"{0}\"", value));
}

// Only the exact strings "TRUE" and "FALSE" are accepted; "true" or "1" throw.
bool toBool(const std::string& value)
{
    if (value == "TRUE")
        return true;
    if (value == "FALSE")
        return false;
    unsupportedValue(value);
}

// Searches the table in order and returns the first exact match. For example, "LEQUAL" in
// DEPTH_FUNCTIONS returns GL_LEQUAL after four comparisons.
template <size_t N> GLenum toEnum(const EnumName (&table)[N], const std::string& value)
{
    for (const EnumName& entry : table)
        if (value == entry.name)
            return entry.value;
    unsupportedValue(value);
}

} // namespace

// Passes start with back-face culling, a less-than depth test with writes, and blending off with
// GL_ONE, GL_ZERO. Every matrix starts as the identity and both buffers at 0.
GL_State::GL_State()
    : cullingEnabled(true), cullFace(GL_BACK), depthTestEnabled(true), depthMask(true),
      depthFunction(GL_LESS), blendingEnabled(false), blendEquation(GL_FUNC_ADD), blendSource(GL_ONE),
      blendDestination(GL_ZERO), program(0), matrices(), viewport(), scissor(),
      clientTextureUnit(GL_TEXTURE0), activeTextureUnit(GL_TEXTURE0), boundTextures(), frontFace(GL_CCW),
      flags(), arrayBuffer(0), elementBuffer(0), clearColour(), oneFloat(1.0f)
{
    // Each listed capability is recorded as off, regardless of the culling, depth and blend fields
    // above.
    for (GLenum capability : DEFAULT_CAPABILITIES)
        capabilities[capability] = false;
    for (float4x4& m : matrices)
        m = float4x4(1.0f);
    // Viewport and scissor start from the same four values.
    for (int i = 0; i < 4; ++i)
    {
        viewport[i] = UNSET_RECT[i];
        scissor[i] = UNSET_RECT[i];
    }
}

// Reads the capability table the constructor filled, not live OpenGL state.
bool GL_State::isEnabled(GLenum capability)
{
    return capabilities[capability];
}

// Keys are matched exactly and case-sensitively, and an unknown key throws "Unsupported key". The
// value is converted before it is assigned, so a failed conversion leaves the field as it was.
void GL_State::setProperty(const std::string& key, const std::string& value)
{
    if (key == "EnableCulling")
        cullingEnabled = toBool(value);
    else if (key == "CullFace")
        cullFace = toEnum(CULL_FACES, value);
    else if (key == "EnableDepthTest")
        depthTestEnabled = toBool(value);
    else if (key == "EnableDepthMask")
        depthMask = toBool(value);
    else if (key == "DepthFunc")
        depthFunction = toEnum(DEPTH_FUNCTIONS, value);
    else if (key == "EnableBlending")
        blendingEnabled = toBool(value);
    else if (key == "BlendEquation")
        blendEquation = toEnum(BLEND_EQUATIONS, value);
    else if (key == "BlendFuncSrc")
        blendSource = toEnum(BLEND_SOURCES, value);
    else if (key == "BlendFuncDst")
        blendDestination = toEnum(BLEND_DESTINATIONS, value);
    else
        throw GraphicsException(lang::Format("Unsupported key \"{0}\"", key));
}

} // namespace gl2
} // namespace gfx
