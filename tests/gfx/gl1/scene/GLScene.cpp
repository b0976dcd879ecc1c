// Draws one named scene through the renderer library given on the command
// line, on a hidden 160 x 120 window cleared to blue, and writes the screen
// capture as RAW A8B8G8R8 rows, top row first. The back-end comparison runs
// it once per library, each in its own process, so that Mesa's variables can
// differ per run.
//
//   gl_scene <library> <scene> <capture file>
//
// Exit status: 0 written, 2 usage, 3 no window or context, 4 unknown scene,
// 5 an exception.

#include "gfx/gl/GLDrawSupport.h"

#include "game/SystemFont.h"
#include "gfx/Alignment.h"
#include "gfx/Image.h"
#include "gfx/PlatformId.h"
#include "gfx/Primitive.h"
#include "gfx/Shader.h"
#include "gfx/Texture.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileFormat.h"
#include "io/PathName.h"
#include "lang/Exception.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using gltest::flatImage;

namespace
{

// These sizes set the window and the context. Scenes also use them as coordinates, as in the
// full-width line in shapes and the halves in renderTarget.
const int WIDTH = 160;
const int HEIGHT = 120;
// Texture coordinates for the four corners of the whole image, in the order Image::draw takes
// them.
const float2 WHOLE[4] = {float2(0, 0), float2(1, 0), float2(0, 1), float2(1, 1)};

// Truncates any existing file. A failed open or write leaves the stream failed, so the throw names
// the path, and main reports it with status 5.
void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        throw lang::Exception(lang::Format("Cannot write {0}", path));
}

// The effect of the platform's family, as masked images choose it.
std::string effectName(gfx::Context& context, const char* fixedFunction, const char* shaderBased)
{
    // Only GL1 and GLES1 get the fixed-function name; every other platform gets the shader-based
    // one. The name is joined to the shader path, which main sets before any scene runs.
    const int platform = context.getPlatform();
    const char* name =
        platform == gfx::PLATFORM_GL1 || platform == gfx::PLATFORM_GLES1 ? fixedFunction : shaderBased;
    return io::PathName(context.getShaderPath(), name).toString();
}

void drawPrimitive(gfx::Shader& effect, gfx::Primitive& primitive)
{
    // All three matrices are identity, so scenes give primitive positions directly in -1..1.
    const float4x4 identity(1.0f);
    effect.setMatrix(gfx::ShaderParam::PROJTM, identity);
    effect.setMatrix(gfx::ShaderParam::WORLDTM, identity);
    effect.setMatrix(gfx::ShaderParam::VIEWTM, identity);
    // The effect is attached only for these passes and then detached. The primitive is therefore
    // not left pointing at an effect that the scene's Ptr releases on return.
    primitive.setShader(&effect);
    // begin returns the pass count, and each pass renders the primitive once between beginPass and
    // endPass.
    const int passes = effect.begin();
    for (int pass = 0; pass < passes; ++pass)
    {
        effect.beginPass(pass);
        primitive.render();
        effect.endPass();
    }
    effect.end();
    primitive.setShader(nullptr);
}

void sprites(gfx::Context& context, const std::string&)
{
    lang::Ptr<gfx::Image> image = gltest::loadQuadrants(context);
    image->draw(&context, 8, 8, 32, 32, WHOLE);
    image->drawRegion(&context, 48, 8, 0, 0, 16, 16, 32, 32);
    gfx::RenderState& state = context.getRenderState();
    // Rotation is render state, so it applies to every draw until it is set back to 0.
    state.setRotation(0.5f);
    // Fractional coordinates place the rotated sprite off the pixel grid.
    image->draw(&context, 100.5f, 60.25f, 32, 32, WHOLE);
    state.setRotation(0.0f);
}

void alpha(gfx::Context& context, const std::string&)
{
    // Colour byte 128 with alpha 128 is a half-transparent colour already multiplied by its alpha.
    lang::Ptr<gfx::Image> premultiplied =
        flatImage(context, 4, 4, gfx::SurfaceFormat::A8B8G8R8, {128, 0, 0, 128});
    lang::Ptr<gfx::Image> red = flatImage(context, 4, 4, gfx::SurfaceFormat::B8G8R8, {255, 0, 0});
    premultiplied->draw(&context, 8, 8, 32, 32, WHOLE);
    // The global alpha halves the opaque red image. It is restored before fillRect, so the last
    // rectangle's transparency comes only from its own colour value.
    context.getRenderState().setAlpha(0.5f);
    red->draw(&context, 48, 8, 32, 32, WHOLE);
    context.getRenderState().setAlpha(1.0f);
    context.fillRect(0x80FF0000u, 88, 8, 32, 32);
    // Flushing sends the queued shape draws before main captures the screen.
    context.flush();
}

void shapes(gfx::Context& context, const std::string&)
{
    context.fillRect(0xFF00FF00u, 8, 8, 32, 32);
    context.drawLine(0xFF00FF00u, 0, 60, WIDTH, 60, 1);
    context.fillCircle(80, 24, 12, 0xFF00FF00u);
    // The 0.5 alpha is meant for the last rectangle. The flush comes before alpha is restored.
    context.getRenderState().setAlpha(0.5f);
    context.fillRect(0xFFFF0000u, 120, 8, 32, 32);
    context.flush();
    context.getRenderState().setAlpha(1.0f);
}

void renderTarget(gfx::Context& context, const std::string& capture)
{
    lang::Ptr<gfx::Image> target(context.createImage(32, 32, 0, gfx::SurfaceFormat::A8B8G8R8, 0x08));
    // From here, draws go into the 32 x 32 texture instead of the screen.
    context.setRenderTarget(target->getTexture());
    // Shapes are placed in the context's units also while a target is set.
    context.fillRect(0xFFFF0000u, 0, 0, WIDTH, HEIGHT / 2);
    // HEIGHT / 2 is 60, so the two fills split the 160 x 120 context area into a top and a bottom
    // half.
    context.fillRect(0xFF00FF00u, 0, HEIGHT / 2, WIDTH, HEIGHT / 2);
    context.flush();
    // The texture is locked for reading before getData, and unlocked only after its bytes are
    // written.
    target->lock(gfx::ContextObject::LOCK_READ);
    void* pixels = nullptr;
    int pitch = 0;
    target->getData(&pixels, &pitch);
    // Writes pitch x 32 bytes, so any row padding is included. A capture path "out.raw" gives
    // "out.raw.target".
    writeFile(capture + ".target", static_cast<const uint8_t*>(pixels), static_cast<size_t>(pitch) * 32);
    target->unlock();
    context.setRenderTarget(nullptr);
    // The screen is the target again, so the texture is drawn into the main capture at 64, 44.
    target->draw(&context, 64, 44, 32, 32, WHOLE);
}

void masked(gfx::Context& context, const std::string&)
{
    lang::Ptr<gfx::Shader> effect(
        context.createShader(effectName(context, "sprite-straightalpha", "2d-sprite-alpha-masked"), 0));
    lang::Ptr<gfx::Image> base = flatImage(context, 4, 4, gfx::SurfaceFormat::A8B8G8R8, {255, 0, 0, 255});
    lang::Ptr<gfx::Image> mask(context.createImage(4, 4, 0, gfx::SurfaceFormat::A8B8G8R8, 0));
    std::vector<uint8_t> maskPixels;
    // Index i runs row by row, so i % 4 is the column. Columns 0 and 1 get alpha 255 and columns 2
    // and 3 get alpha 0; i = 5 gives 255, i = 6 gives 0.
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t a = (i % 4) < 2 ? 255 : 0;
        maskPixels.insert(maskPixels.end(), {0, 40, 200, a});
    }
    // A pitch of 16 bytes is 4 pixels of 4 bytes.
    mask->setData(0, 0, maskPixels.data(), 16, 0, 4, 4, gfx::SurfaceFormat::A8B8G8R8);

    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    // Two coordinate sets: set 0 for the base texture and set 1 for the mask, filled with the same
    // values below.
    format.addTextureCoordinates(gfx::VertexFormat::V2_32);
    format.addTextureCoordinates(gfx::VertexFormat::V2_32);
    // Six vertices and no indices. Unlike the shader and images, it is held as a raw pointer, not
    // a Ptr.
    gfx::Primitive* primitive = context.getDynamicPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 6, 0);
    // Two triangles covering the square from -0.5 to 0.5, sharing its diagonal.
    const float4 positions[6] = {float4(-0.5f, 0.5f, 0, 1),  float4(0.5f, 0.5f, 0, 1),
                                 float4(-0.5f, -0.5f, 0, 1), float4(-0.5f, -0.5f, 0, 1),
                                 float4(0.5f, 0.5f, 0, 1),   float4(0.5f, -0.5f, 0, 1)};
    // Each vertex maps to the matching texture corner; the top-left at (-0.5, 0.5) gets (0, 0).
    const float4 coords[6] = {float4(0, 0, 0, 0), float4(1, 0, 0, 0), float4(0, 1, 0, 0),
                              float4(0, 1, 0, 0), float4(1, 0, 0, 0), float4(1, 1, 0, 0)};
    // Positions, coordinates and the vertex range 0..6 are all written within one write lock.
    primitive->lock(gfx::ContextObject::LOCK_WRITE);
    primitive->setPositions(0, positions, 6);
    primitive->setTextureCoordinates(0, 0, coords, 6);
    primitive->setTextureCoordinates(0, 1, coords, 6);
    primitive->setVertexRangeBegin(0);
    primitive->setVertexRangeEnd(6);
    primitive->unlock();
    effect->setTexture("BASEMAP", base->getTexture());
    effect->setTexture("BASEMAP1", mask->getTexture());
    // Both textures and the alpha factor are set on the effect before drawPrimitive runs its
    // passes.
    effect->setFloat("ALPHA_FACTOR", 0.5f);
    drawPrimitive(*effect, *primitive);
}

void staticPrimitive(gfx::Context& context, const std::string&)
{
    lang::Ptr<gfx::Shader> effect(
        context.createShader(effectName(context, "sprite-plain", "2d-vertexcolor"), 0));
    gfx::VertexFormat format;
    format.setPositionFormat(gfx::VertexFormat::V3_32);
    format.setDiffuseFormat(gfx::VertexFormat::V4_8);
    // Usage 0: buffer objects.
    lang::Ptr<gfx::Primitive> primitive(
        context.createPrimitive(gfx::Primitive::TRIANGLE_LIST, format, 8, 12, 0));
    // Two quads: yellow on the left, magenta on the right.
    const float4 positions[8] = {float4(-0.9f, 0.8f, 0, 1),  float4(-0.1f, 0.8f, 0, 1),
                                 float4(-0.9f, -0.8f, 0, 1), float4(-0.1f, -0.8f, 0, 1),
                                 float4(0.1f, 0.8f, 0, 1),   float4(0.9f, 0.8f, 0, 1),
                                 float4(0.1f, -0.8f, 0, 1),  float4(0.9f, -0.8f, 0, 1)};
    // Vertex colours are given in 0..255, one value per byte of the V4_8 diffuse format.
    const float4 yellow(255, 255, 0, 255), magenta(255, 0, 255, 255);
    const float4 colours[8] = {yellow, yellow, yellow, yellow, magenta, magenta, magenta, magenta};
    // Each quad is two triangles, (0,1,2) and (2,1,3); the second quad uses the same pattern
    // offset by 4.
    const int32_t indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    // The index range and the vertex range are both set while the primitive is locked for writing.
    primitive->lock(gfx::ContextObject::LOCK_WRITE);
    primitive->setPositions(0, positions, 8);
    primitive->setDiffuseColours(0, colours, 8);
    primitive->setIndices(0, indices, 12);
    primitive->setIndexRangeBegin(0);
    primitive->setIndexRangeEnd(12);
    primitive->setVertexRangeBegin(0);
    primitive->setVertexRangeEnd(8);
    primitive->unlock();
    drawPrimitive(*effect, *primitive);
}

// A word in a system font, opaque white at the top, half-transparent red
// below it.
void text(gfx::Context& context, const std::string&)
{
    game::SystemFont white("DejaVu Sans", 12, 0xFFFFFFFFu);
    game::SystemFont red("DejaVu Sans", 12, 0x80FF0000u);
    white.drawString(&context, "Word", 20, 20, gfx::Alignment());
    red.drawString(&context, "Word", 20, 70, gfx::Alignment());
    // The flush draws the queued text before the capture.
    context.flush();
}

// Maps the scene argument to its function. Each function gets the context and the capture path,
// though only renderTarget uses the path.
const std::map<std::string, std::function<void(gfx::Context&, const std::string&)>> SCENES = {
    {"sprites", sprites}, {"alpha", alpha},
    {"shapes", shapes},   {"rendertarget", renderTarget},
    {"masked", masked},   {"staticprimitive", staticPrimitive},
    {"text", text},
};

} // namespace

int main(int argc, char** argv)
{
    // Exactly three arguments are required; otherwise the usage line is printed and the status is
    // 2.
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <library> <scene> <capture file>\n", argv[0]);
        return 2;
    }
    const std::string library = argv[1];
    // The scene name is checked before any window exists, so an unknown name exits with 4 and
    // nothing is opened.
    const auto scene = SCENES.find(argv[2]);
    if (scene == SCENES.end())
    {
        std::fprintf(stderr, "unknown scene %s\n", argv[2]);
        return 4;
    }
    const std::string capture = argv[3];

    gltest::TestWindow window(WIDTH, HEIGHT);
    // A non-empty error string means the window or its surface could not be made.
    if (!window.error.empty())
    {
        std::fprintf(stderr, "%s\n", window.error.c_str());
        return 3;
    }
    // RTLD_NOW resolves all of the library's symbols at load time, so a library with missing
    // symbols fails here with status 3. RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* symbol = handle ? dlsym(handle, "createContext") : nullptr;
    if (symbol == nullptr)
    {
        // dlerror reports whichever step failed, opening the library or finding the symbol.
        std::fprintf(stderr, "no createContext in %s: %s\n", library.c_str(), dlerror());
        return 3;
    }
    // The symbol is cast to the function type that the support header declares.
    const auto createContext = reinterpret_cast<gltest::CreateContextFunction>(symbol);
    int status = 0;
    {
        // The inner scope ends the context's lifetime before main returns, both on success and
        // after a caught exception.
        lang::Ptr<gfx::Context> context(createContext(WIDTH, HEIGHT, 0, window.get(), window.get()));
        if (!context)
        {
            std::fprintf(stderr, "createContext failed\n");
            return 3;
        }
        try
        {
            // The shader path must be set before a scene builds effect paths through effectName.
            context->setShaderPath("shaders/gl");
            // Clears before the scene, so every scene draws over the same background.
            context->clear(0xFF0000FFu, true, true, false);
            scene->second(*context, capture);
            io::ByteArrayOutputStream bytes;
            // The capture is encoded as RAW into memory and then written whole to the capture
            // path.
            context->captureScreen(&bytes, io::RAW);
            writeFile(capture, bytes.getBytes().data(), bytes.getBytes().size());
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "%s\n", e.what());
            status = 5;
        }
    }
    // The library stays loaded: its static objects go at exit, after the context.
    return status;
}
