/*
 * Records image drawing for tests instead of drawing. Each draw call logs its name in the
 * context's call log and appends a FakeSpriteCall to the context's spriteCalls; the call holds its
 * arguments and the render state at that moment. Pixel access goes to the FakeTexture made in the
 * constructor.
 */
#include "support/FakeImage.h"

#include "support/FakeContext.h"

namespace test
{

namespace
{

// Smallest power of two not below n, e.g. 100 gives 128 and 64 gives 64. Zero or negative input
// gives 1, and the loop stops at 2^30 so the shift cannot overflow.
int roundUpToPowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

} // namespace

FakeImage::FakeImage(FakeContext* context, int width, int height, gfx::SurfaceFormat format)
    : gfx::Image(context), width(width), height(height), format(format)
{
    // Only the texture is rounded; the image keeps the requested size, so getWidth can be smaller
    // than the texture's width.
    const bool round = context->powerOfTwoTextures;
    texture = new FakeTexture(context, round ? roundUpToPowerOfTwo(width) : width,
                              round ? roundUpToPowerOfTwo(height) : height, format);
}

FakeImage::~FakeImage() {}

FakeContext* FakeImage::fakeContext() const
{
    return static_cast<FakeContext*>(context);
}

void FakeImage::drawQuad(gfx::Context*, const float3 corners[4], const float2 textureCoords[4],
                         const float4 colours[4], gfx::Shader* shader)
{
    fakeContext()->log.record("image.drawQuad");
    FakeSpriteCall call;
    call.operation = "drawQuad";
    call.image = this;
    for (int i = 0; i < 4; ++i)
    {
        call.corners[i] = corners[i];
        call.textureCoords[i] = textureCoords[i];
        if (colours)
            call.colours[i] = colours[i];
    }
    // A null colour array leaves call.colours at their defaults; hasColours tells the test which
    // case it was.
    call.hasColours = colours != nullptr;
    call.shader = shader;
    // Captured now, so a later state change does not alter what the test sees for this call.
    call.renderState = context->getRenderState();
    fakeContext()->spriteCalls.push_back(call);
}

void FakeImage::drawQuad(gfx::Context* context, const float3 corners[4], const float2 textureCoords[4],
                         gfx::Shader* shader)
{
    // Forwards with no colours, so the call is recorded as "drawQuad" with hasColours false.
    drawQuad(context, corners, textureCoords, nullptr, shader);
}

void FakeImage::draw(gfx::Context*, float x, float y, float width, float height,
                     const float2 textureCoords[4])
{
    fakeContext()->log.record("image.draw");
    FakeSpriteCall call;
    call.operation = "draw";
    call.image = this;
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    for (int i = 0; i < 4; ++i)
        call.textureCoords[i] = textureCoords[i];
    call.renderState = context->getRenderState();
    fakeContext()->spriteCalls.push_back(call);
}

void FakeImage::drawRegion(gfx::Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
                           float width, float height)
{
    fakeContext()->log.record("image.drawRegion");
    FakeSpriteCall call;
    call.operation = "drawRegion";
    call.image = this;
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.srcX = srcX;
    call.srcY = srcY;
    call.srcWidth = srcWidth;
    call.srcHeight = srcHeight;
    call.renderState = context->getRenderState();
    fakeContext()->spriteCalls.push_back(call);
}

void FakeImage::setData(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
                        const gfx::SurfaceFormat& format)
{
    // Coordinates pass unchanged to the texture, which may be larger than the image when sizes
    // were rounded.
    texture->setData(x, y, pixels, pitch, mipLevel, width, height, format);
}

} // namespace test
