// The object drawing natives of GameLua: sprites, textures and rolling
// sounds of objects, the object passes, trails, the aiming scope, the rubber
// band and the particle lists.

#include "GameLua.h"

#include "MaskedImage.h"
#include "Particles.h"
#include "PhysicsObject.h"

#include "game/Resources.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gfx/Alignment.h"
#include "gfx/Context.h"
#include "gfx/Image.h"
#include "gfx/RenderState.h"
#include "gfx/Texture.h"
#include "lang/FloatToInt.h"

#include <cmath>

namespace
{

// Pivot anchoring shared by every sprite drawn in this file, from object sprites to trail dots and
// scope dots.
const gfx::Alignment PIVOT_ANCHORS(3, 4);
// Physics positions are multiplied by this to give pixels: x = 2.5 is drawn at 50.
const float PIXELS_PER_UNIT = 20.0f;
// Objects whose zOrder truncates to this or more skip the other passes and are drawn last, in pass
// 4.
const int FRONT_Z = 5;

// True only when both values are neither NaN nor infinite.
bool finite(float a, float b)
{
    return std::isfinite(a) && std::isfinite(b);
}

bool finite(float2 v)
{
    return finite(v.x, v.y);
}

// Sets the rotation and the pivot as origin, so both act about the pivot.
void prepare(gfx::RenderState& state, const PhysicsObject& object)
{
    state.setRotation(object.angle);
    state.setOrigin(float2(static_cast<float>(object.sprite->getPivotX()),
                           static_cast<float>(object.sprite->getPivotY())));
}

} // namespace

// Binds script-visible names to members; the script's "setLevelLimits" reaches
// setLevelLimitsNative.
void GameLua::registerObjectNatives()
{
    setMethod("drawLevelParticlesNative", this, &GameLua::drawLevelParticlesNative);
    setMethod("drawMenuParticlesInAdvance", this, &GameLua::drawMenuParticlesInAdvance);
    setMethod("drawGameNative", this, &GameLua::drawGameNative);
    setMethod("drawParticlesNative", this, &GameLua::drawParticlesNative);
    setMethod("setSprite", this, &GameLua::setSprite);
    setMethod("setRollingSound", this, &GameLua::setRollingSound);
    setMethod("setTexture", this, &GameLua::setTexture);
    setMethod("drawLauncherScopeNative", this, &GameLua::drawLauncherScopeNative);
    setMethod("drawRubberband", this, &GameLua::drawRubberband);
    setMethod("startNewTrajectory", this, &GameLua::startNewTrajectory);
    setMethod("addToTrajectory", this, &GameLua::addToTrajectory);
    setMethod("addPuffToTrajectory", this, &GameLua::addPuffToTrajectory);
    setMethod("setLevelLimits", this, &GameLua::setLevelLimitsNative);
}

void GameLua::clearParticles()
{
    particles->clearAll();
}

// An unknown object name is ignored. If the lookup yields no sprite, drawGameNative skips the
// object until another sprite is set.
void GameLua::setSprite(std::string object, std::string sprite)
{
    if (PhysicsObject* found = findObject(object))
        found->sprite = resources->getSprite(sprite);
}

// An unknown sheet clears the texture, so the object goes back to the plain sprite path in pass 1.
void GameLua::setTexture(std::string object, std::string sheet)
{
    PhysicsObject* found = findObject(object);
    if (found == nullptr)
        return;
    game::SpriteSheet* spriteSheet = resources->getSpriteSheet(sheet);
    found->texture = spriteSheet != nullptr ? spriteSheet->getImage() : nullptr;
}

void GameLua::setRollingSound(std::string object, std::string sound)
{
    if (PhysicsObject* found = findObject(object))
        found->rollingSound = sound;
}

// Only the horizontal extents are kept, as ints; the two y arguments are unnamed and dropped.
void GameLua::setLevelLimitsNative(float x1, float, float x2, float)
{
    levelLimits[0] = lang::floatToInt(x1);
    levelLimits[1] = lang::floatToInt(x2);
}

void GameLua::drawObjectSprite(const PhysicsObject& object, float x, float y)
{
    // Script numbers may overflow on the way; such a sprite is not drawn.
    const gfx::RenderState& state = context->getRenderState();
    // The render state is checked as well as the position, because passes 3 and 4 and the scope
    // divide by script-given factors before drawing.
    if (!finite(x, y) || !std::isfinite(object.angle) || !finite(state.translation) || !finite(state.scale))
        return;
    object.sprite->draw(context, x, y, PIVOT_ANCHORS);
}

// Sets the camera as translation -topLeft and scale worldScale, then draws in four passes that
// every later change of state must restore. Objects lacking a sprite or a body are never drawn.
void GameLua::drawGameNative()
{
    gfx::RenderState& state = context->getRenderState();
    const float tx = topLeft.x;
    const float ty = topLeft.y;
    const float ws = worldScale;
    state.setTranslation(float2(-tx, -ty));
    state.setScale(float2(ws, ws));

    // One walk over the objects: pass 1 draws at once, the later passes
    // keep their members in name order.
    for (std::vector<const PhysicsObject*>& list : passLists)
        list.clear();
    for (const auto& entry : physicsObjects)
    {
        const PhysicsObject& o = *entry.second;
        if (o.sprite == nullptr || o.body == nullptr)
            continue;
        // Front objects go straight to pass 4, whatever their mass or collider type.
        if (lang::floatToInt(o.zOrder) >= FRONT_Z)
        {
            passLists[2].push_back(&o);
            continue;
        }
        const bool moving = o.body->GetMass() != 0.0f;
        // Types 3 and 4 are queued for pass 3 whether moving or static.
        const bool pass3 = o.colliderType == 3 || o.colliderType == 4;
        if (moving && !pass3)
            passLists[0].push_back(&o);
        if (pass3)
            passLists[1].push_back(&o);
        // Static objects fall through and are drawn now. A static type 3 without texture is left
        // to pass 3 only.
        if (moving)
            continue;
        // Pass 1: static objects, textured ones through the masked batch.
        prepare(state, o);
        if (o.texture)
            maskedImage->draw(o.x * PIXELS_PER_UNIT, o.y * PIXELS_PER_UNIT, o.texture.get(), o.sprite);
        else if (o.colliderType != 3)
            drawObjectSprite(o, o.x * PIXELS_PER_UNIT, o.y * PIXELS_PER_UNIT);
    }
    // The masked batch is flushed here so the batched static objects come before the moving ones
    // drawn next.
    maskedImage->flush();

    // Pass 2: moving objects.
    for (const PhysicsObject* object : passLists[0])
    {
        prepare(state, *object);
        drawObjectSprite(*object, object->x * PIXELS_PER_UNIT, object->y * PIXELS_PER_UNIT);
    }

    // Trails, in pixels, with the camera above and the last object's origin.
    state.setRotation(0.0f);
    // Six trails in two sets of three. t / 3 picks the name set, which needs three dot sprites
    // plus a puff sprite. Dots cycle the first three: the dots 0 to 3 use names 0, 1, 2, 0.
    for (int t = 0; t < 6; ++t)
    {
        const std::vector<std::string>& names = trajectorySpriteNames[t / 3];
        if (names.size() < 4)
            continue;
        size_t n = 0;
        for (const float2& dot : trajectoryDots[t])
            resources->drawSprite(names[n++ % 3], dot.x, dot.y, PIVOT_ANCHORS);
        for (const float2& puff : trajectoryPuffs[t])
            resources->drawSprite(names[3], puff.x, puff.y, PIVOT_ANCHORS);
    }

    // Pass 3: types 3 and 4, stretched or scaled.
    for (const PhysicsObject* object : passLists[1])
    {
        const PhysicsObject& o = *object;
        prepare(state, o);
        // The scale is multiplied by the stretch and the translation is folded into the position.
        // (x*20 + t)/s under scale ws*s gives the same ws*(x*20 + t) as the plain path, so only
        // the sprite's size changes.
        if (o.stretchEnabled)
        {
            // A zero factor leaves the sprite no size.
            if (o.stretch[0] == 0.0f || o.stretch[1] == 0.0f)
                continue;
            const float2 scale0 = state.getScale();
            const float2 translation0 = state.getTranslation();
            state.setScale(float2(ws * o.stretch[0], ws * o.stretch[1]));
            state.setTranslation(float2(0.0f, 0.0f));
            drawObjectSprite(o, (o.x * PIXELS_PER_UNIT + translation0.x) / o.stretch[0],
                             (o.y * PIXELS_PER_UNIT + translation0.y) / o.stretch[1]);
            state.setTranslation(translation0);
            state.setScale(scale0);
        }
        else if (o.drawScale == 1.0f)
        {
            drawObjectSprite(o, o.x * PIXELS_PER_UNIT, o.y * PIXELS_PER_UNIT);
        }
        else
        {
            // Same idea without stretch. With d = 2, translation -tx/2, scale 2ws and position
            // x*20/2 give ws*(x*20 - tx), the usual place at twice the size.
            const float d = o.drawScale;
            if (d == 0.0f || !finite(-tx / d, -ty / d) || !std::isfinite(ws * d))
                continue;
            state.setTranslation(float2(-tx / d, -ty / d));
            state.setScale(float2(ws * d, ws * d));
            drawObjectSprite(o, o.x * PIXELS_PER_UNIT / d, o.y * PIXELS_PER_UNIT / d);
            state.setTranslation(float2(-tx, -ty));
            state.setScale(float2(ws, ws));
        }
    }

    // Pass 4: front objects.
    for (const PhysicsObject* object : passLists[2])
    {
        const PhysicsObject& o = *object;
        prepare(state, o);
        // Half translation, doubled scale and x*10 keep the plain position ws*(x*20 - tx) while
        // the sprite is drawn twice as large.
        if (o.colliderType == 1)
        {
            state.setTranslation(float2(-tx / 2.0f, -ty / 2.0f));
            state.setScale(float2(2.0f * ws, 2.0f * ws));
            drawObjectSprite(o, o.x * 10.0f, o.y * 10.0f);
            state.setTranslation(float2(-tx, -ty));
            state.setScale(float2(ws, ws));
            continue;
        }
        // Reset for each object, since type 1 and earlier passes changed the state.
        state.setTranslation(float2(-tx, -ty));
        state.setScale(float2(ws, ws));
        // Type 5 is drawn twice, 5 pixels either side along its phase angle, which
        // setObjectParameter 7 randomises.
        if (o.colliderType == 5)
        {
            const float c = std::cos(o.phase) * 5.0f;
            const float s = std::sin(o.phase) * 5.0f;
            drawObjectSprite(o, o.x * PIXELS_PER_UNIT - c, o.y * PIXELS_PER_UNIT - s);
            drawObjectSprite(o, o.x * PIXELS_PER_UNIT + c, o.y * PIXELS_PER_UNIT + s);
        }
        else
        {
            drawObjectSprite(o, o.x * PIXELS_PER_UNIT, o.y * PIXELS_PER_UNIT);
        }
    }

    // Particles come last, over every object pass.
    particles->draw(context, false);
}

// Alternates the trail set between 0 and 3 (3 + 3 = 6 wraps to 0). Only the new set's three trails
// are cleared, so the previous shot's trails stay drawn.
void GameLua::startNewTrajectory()
{
    trajectorySet += 3;
    if (trajectorySet > 3)
        trajectorySet = 0;
    for (int t = trajectorySet; t < trajectorySet + 3; ++t)
    {
        trajectoryDots[t].clear();
        trajectoryPuffs[t].clear();
    }
    trajectorySpriteNames[trajectorySet / 3] = {"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3",
                                                "PROJECTILE_SPECIAL"};
}

void GameLua::addToTrajectory(float trail, float x, float y)
{
    // Trail 1 to 3 picks a slot in the current set: with set 3, trail 2 goes to slot 4. Other
    // trail numbers and non-finite points are dropped silently.
    const int n = lang::floatToInt(trail);
    if (n < 1 || n > 3 || !finite(x, y))
        return;
    trajectoryDots[trajectorySet + n - 1].push_back(float2(x, y));
}

void GameLua::addPuffToTrajectory(float trail, float x, float y)
{
    const int n = lang::floatToInt(trail);
    if (n < 1 || n > 3 || !finite(x, y))
        return;
    trajectoryPuffs[trajectorySet + n - 1].push_back(float2(x, y));
}

// Predicts the launch path in 1/30 s steps and draws shrinking dots every 0.2 s for 3 s. The dots
// drift with the animation value through the fmod start.
void GameLua::drawLauncherScopeNative(float vx, float vy, float force)
{
    const float dt = 1.0f / 30.0f;
    const lua::LuaTable band = getTable("rubberBandPos");
    const float2 rb(band.getNumber("x"), band.getNumber("y"));

    const float speed = std::sqrt(vx * vx + vy * vy);
    const float cap = b2GetMaxTranslation() / dt;
    // Caps the speed so one step moves no more than Box2D's per-step translation limit, keeping
    // the direction. With a cap of 60 and speed 120, (120, 0) becomes (60, 0).
    if (cap < speed)
    {
        vx = vx / speed * cap;
        vy = vy / speed * cap;
    }
    const float2 d(vx * dt, vy * dt);
    const float anim = getNumber("g_launcher_scope_animation");
    const float p2w = getNumber("physicsToWorld");

    gfx::RenderState& state = context->getRenderState();
    const float2 scale0 = state.getScale();
    const float2 translation0 = state.getTranslation();

    // Gravity and the launch force each add j(j+1)/2 times their per-step dt² term after j steps,
    // as velocity is updated before position in each step. The force acts only along y.
    const float u = dt * dt * world->GetGravity().y;
    float v = 0.0f;
    if (std::fabs(force) > 0.01f)
    {
        auto it = physicsObjects.find(getString("currentProjectileName"));
        if (it != physicsObjects.end() && it->second->body != nullptr)
        {
            // A massless projectile would divide by zero.
            const float mass = it->second->body->GetMass();
            // A zero or unknown mass leaves v at 0, so only gravity bends the path.
            if (mass > 0.0f)
                v = dt * dt * force / mass;
        }
    }

    auto at = [&](float j)
    {
        const float fall = (j * j + j) / 2.0f;
        return float2(rb.x + d.x * j, rb.y + d.y * j + fall * u + fall * v);
    };
    for (float t = std::fmod(anim * 0.2f, 0.2f); t < 3.0f; t += 0.2f)
    {
        // k is the fractional step at time t; the dot is interpolated between steps m and m+1.
        const float k = t / dt;
        const float m = std::floor(k);
        const float2 a = at(m);
        const float2 b = at(m + 1.0f);
        const float2 p(a.x + (b.x - a.x) * (k - m), a.y + (b.y - a.y) * (k - m));
        // f runs from 1 down towards 0. Scale times f with translation and position divided by f
        // keeps (p + t0)*s0 while the dot shrinks: at t = 1.5 it is half size. Near t = 3 the
        // division may overflow, and those dots are skipped.
        const float f = 1.0f - t / 3.0f;
        const float2 translation(translation0.x * (1.0f / f), translation0.y * (1.0f / f));
        const float2 scale(scale0.x * f, scale0.y * f);
        const float2 position(p.x * p2w / f, p.y * p2w / f);
        if (!finite(translation) || !finite(scale) || !finite(position))
            continue;
        state.setTranslation(translation);
        state.setScale(scale);
        resources->drawSprite("PARTICLE_LAUNCHERDOT", position.x, position.y, PIVOT_ANCHORS);
    }
    state.setScale(scale0);
    state.setTranslation(translation0);
}

// Draws a textured quad of the given width along the segment from (x1, y1) to (x2, y2). The
// sprite's vertical axis runs along the band.
void GameLua::drawRubberband(float x1, float y1, float x2, float y2, float width, std::string sprite)
{
    game::SpriteSheet* sheet = resources->getSpriteSheetOf(sprite);
    if (sheet == nullptr || sheet->getImage() == nullptr || sheet->getImage()->getTexture() == nullptr)
        return;
    gfx::Image* image = sheet->getImage();
    const game::Sprite* s = sheet->getSprite(sprite);
    if (s == nullptr)
        return;
    // Texture coordinates address the texture, which may be larger than the image.
    const float tw = static_cast<float>(image->getTexture()->getWidth());
    const float th = static_cast<float>(image->getTexture()->getHeight());
    const float left = static_cast<float>(s->getX()) / tw;
    const float top = static_cast<float>(s->getY()) / th;
    const float right = static_cast<float>(s->getX() + s->getWidth()) / tw;
    const float bottom = static_cast<float>(s->getY() + s->getHeight()) / th;

    const float h = width * 0.5f;
    const float a = std::atan2(y2 - y1, x2 - x1);
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // b is a minus a quarter turn. For (0,0)→(10,0) with width 4: p0 = (0,-2), p1 = (10,-2), p3 =
    // (10,2), p2 = (0,2), so p0/p2 sit at the start and p1/p3 at the end.
    const float b = a + 6.2831855f * 0.75f;
    const float2 p0(x1 + std::cos(b) * h, y1 + std::sin(b) * h);
    const float2 p1(p0.x + std::cos(a) * len, p0.y + std::sin(a) * len);
    const float2 p3(p1.x - 2.0f * (p0.x - x1), p1.y - 2.0f * (p0.y - y1));
    const float2 p2(p3.x - (p1.x - p0.x), p3.y - (p1.y - p0.y));
    if (!finite(p0) || !finite(p1) || !finite(p2) || !finite(p3) || !finite(left, top) || !finite(right, bottom))
        return;
    const float3 corners[4] = {float3(p0.x, p0.y, 0.001f), float3(p1.x, p1.y, 0.001f), float3(p2.x, p2.y, 0.001f),
                               float3(p3.x, p3.y, 0.001f)};
    // Texture coordinates pair top with the start and bottom with the end, and left with the p0/p1
    // side.
    const float2 coords[4] = {float2(left, top), float2(left, bottom), float2(right, top), float2(right, bottom)};
    image->drawQuad(context, corners, coords, nullptr);
}

void GameLua::drawParticlesNative()
{
    // Same particle draw as at the end of drawGameNative.
    particles->draw(context, false);
}

// The layer number from the script is truncated to an int.
void GameLua::drawLevelParticlesNative(float layer)
{
    particles->drawLevel(context, lang::floatToInt(layer));
}

void GameLua::drawMenuParticlesInAdvance()
{
    // Records that the menu particles were drawn ahead of the usual pass.
    menuParticlesDrawn = true;
    particles->draw(context, true);
}
