/*
 * Runs sprite particles for the scripts, which reach it through the methods the constructor
 * registers. A spawn reads a definition from the script tables once, caches it, and appends
 * particles to one of three lists after the soft and hard limits. Each frame, advance ages and
 * moves every particle of one list and compacts out the expired ones. The draw methods then set
 * the context's render state per particle before drawing its sprite. Particles point into the
 * definition cache and hold the sprite looked up at spawn or at a frame change, so drawing does no
 * name lookup.
 */
#include "Particles.h"

#include "game/Resources.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gfx/Alignment.h"
#include "gfx/Context.h"
#include "gfx/RenderState.h"
#include "lang/FloatToInt.h"
#include "lang/Log.h"
#include "lang/Random.h"

#include <algorithm>
#include <cmath>

namespace
{

const float DEGREES_TO_RADIANS = 0.017453292f;
const float PI = 3.14159265358979f;
// Sprites are placed by their pivot on both axes.
const gfx::Alignment PIVOT_ANCHORS(3, 4);

void logMissingParticleSprite(const std::string& name)
{
    LANG_LOG_ERROR("!!! Missing particle sprite: %s\n", name.c_str());
}

// Run by the destructor, so the names logged one by one as first seen are listed together once
// more.
void dumpMissingParticleSprites(const std::set<std::string>& names)
{
    if (names.empty())
        return;
    LANG_LOG_ERROR("Missing particle sprites:\n");
    for (const std::string& name : names)
        LANG_LOG_ERROR("%s\n", name.c_str());
}

bool finite(float a, float b)
{
    return std::isfinite(a) && std::isfinite(b);
}

} // namespace

Particles::Particles(lua::LuaState* state, const lua::LuaTable& globals, gfx::Context* context,
                     game::Resources* resources, const float2* topLeft, const float* worldScale)
    : lua::LuaObject(state), globals(globals), context(context), resources(resources), topLeft(topLeft),
      worldScale(worldScale), softFactor(0.5f), softLimit(40), hardLimit(125)
{
    setMethod("addParticles", this, &Particles::addParticles);
    setMethod("addLevelParticles", this, &Particles::addLevelParticles);
    setMethod("setSoftLimit", this, &Particles::setSoftLimit);
    setMethod("setHardLimit", this, &Particles::setHardLimit);
    setMethod("clear", this, &Particles::clear);
    // Published last, so the scripts see the table with all its methods already set.
    this->globals.set("particles", *this);
}

Particles::~Particles()
{
    dumpMissingParticleSprites(missingSprites);
}

void Particles::addParticles(std::string name, float count, float x, float y, float width, float height,
                             float angle, bool ignoreLimits, bool menu)
{
    spawn(menu ? menuList : inGame, name, 0, count, x, y, width, height, angle, ignoreLimits);
}

void Particles::addLevelParticles(std::string name, float count, float x, float y, float width, float height,
                                  float angle, bool ignoreLimits)
{
    // Roughly even odds between layer 1 (r above 0.5) and layer 2.
    const float r = randomFloat();
    spawn(level, name, r > 0.5f ? 1 : 2, count, x, y, width, height, angle, ignoreLimits);
}

void Particles::setSoftLimit(float limit, float factor)
{
    softLimit = lang::floatToInt(limit);
    softFactor = factor;
}

void Particles::setHardLimit(float limit)
{
    hardLimit = lang::floatToInt(limit);
}

void Particles::clear(std::string which)
{
    if (which == "ingame")
        inGame.clear();
    else if (which == "menu")
        menuList.clear();
    else if (which == "level")
        level.clear();
}

void Particles::clearAll()
{
    inGame.clear();
    menuList.clear();
    level.clear();
}

const Particles::Definition& Particles::definition(const std::string& name)
{
    auto it = definitions.find(name);
    if (it != definitions.end())
        return it->second;

    // Read completely before it is cached: a table that fails to read
    // leaves nothing behind, and its correction is read next time.
    const lua::LuaTable table = globals.getTable("particleTable").getTable("particles").getTable(name);
    Definition d;
    d.name = name;
    const lua::LuaTable sprites = table.getTable("sprites");
    // Reads the Lua array from index 1 and stops at the first nil, so a hole in the list cuts off
    // every sprite after it.
    for (int i = 1; !sprites.isNil(i); ++i)
        d.sprites.push_back(sprites.getString(i));
    // Only the string lifeTime turns animation on; any other string leaves it off.
    if (table.isString("animation"))
        d.animated = table.getString("animation") == "lifeTime";
    if (table.isNumber("animationLoop"))
        d.animationLoop = lang::floatToInt(table.getNumber("animationLoop"));
    if (table.isBoolean("randomizeBirthPosition"))
        d.randomizeBirthPosition = table.getBoolean("randomizeBirthPosition");
    d.lifeTime = table.getNumber("lifeTime");
    d.gravityX = table.getNumber("gravityX");
    d.gravityY = table.getNumber("gravityY");
    d.minAngleVel = table.getNumber("minAngleVel");
    d.maxAngleVel = table.getNumber("maxAngleVel");
    d.minScaleBegin = table.getNumber("minScaleBegin");
    d.maxScaleBegin = table.getNumber("maxScaleBegin");
    d.minScaleEnd = table.getNumber("minScaleEnd");
    d.maxScaleEnd = table.getNumber("maxScaleEnd");
    // The emitter is chosen by which table exists, box before circle. A definition with neither is
    // read as the bat emitter.
    if (table.isTable("emitter_box"))
    {
        const lua::LuaTable box = table.getTable("emitter_box");
        d.emitter = EMITTER_BOX;
        d.minVelX = box.getNumber("minVelX");
        d.maxVelX = box.getNumber("maxVelX");
        d.minVelY = box.getNumber("minVelY");
        d.maxVelY = box.getNumber("maxVelY");
    }
    else if (table.isTable("emitter_circle"))
    {
        const lua::LuaTable circle = table.getTable("emitter_circle");
        d.emitter = EMITTER_CIRCLE;
        d.minVel = circle.getNumber("minVel");
        d.maxVel = circle.getNumber("maxVel");
        if (circle.isNumber("minAngleEmitter"))
            d.minAngleEmitter = circle.getNumber("minAngleEmitter");
        if (circle.isNumber("maxAngleEmitter"))
            d.maxAngleEmitter = circle.getNumber("maxAngleEmitter");
    }
    else
    {
        const lua::LuaTable bat = table.getTable("emitter_bat");
        d.emitter = EMITTER_BAT;
        if (bat.isNumber("targetX"))
            d.targetX = bat.getNumber("targetX") * static_cast<float>(context->getWidth());
        if (bat.isNumber("targetY"))
            d.targetY = bat.getNumber("targetY") * static_cast<float>(context->getHeight());
    }
    // A std::map entry keeps its address while other names are added, so this reference and the
    // Particle::definition pointers taken from it stay valid.
    return definitions.emplace(name, std::move(d)).first->second;
}

void Particles::spawn(std::vector<Particle>& list, const std::string& name, int layer, float count, float x,
                      float y, float width, float height, float angle, bool ignoreLimits)
{
    if (!std::isfinite(count) || !finite(x, y) || !finite(width, height) || !std::isfinite(angle))
        return;
    // Limits compare against the current list size. With 30 queued, count 20, soft limit 40 and
    // factor 0.5, 50 exceeds 40 so count becomes 10. With 120 queued, the same call halves to 10,
    // then 130 exceeds the hard limit 125 and count becomes 5.
    const float n = static_cast<float>(list.size());
    if (!ignoreLimits)
    {
        if (n + count > static_cast<float>(softLimit))
            count *= softFactor;
        if (n + count > static_cast<float>(hardLimit))
            count = static_cast<float>(hardLimit) - n;
    }
    // Written as a negation so that a count the limits left at zero, below it, or NaN spawns
    // nothing.
    if (!(count > 0.0f))
        return;
    const float room = static_cast<float>(MAX_LIST_SIZE) - n;
    if (count > room)
    {
        LANG_LOG_WARNING("Particles: a spawn of %s was cut to %d particles per list\n", name.c_str(),
                         MAX_LIST_SIZE);
        count = room;
        if (!(count > 0.0f))
            return;
    }

    const Definition& d = definition(name);
    if (d.sprites.empty())
    {
        // The definition stays cached, so later spawns of this name return here without reading
        // the tables again.
        if (emptyDefinitions.insert(name).second)
            LANG_LOG_WARNING("Particles: the definition %s has no sprites\n", name.c_str());
        return;
    }

    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // A fractional count rounds up: 2.5 spawns three particles, for i of 0, 1 and 2.
    for (int i = 0; static_cast<float>(i) < count; ++i)
    {
        Particle p;
        p.definition = &d;
        if (d.randomizeBirthPosition)
        {
            // Birth points fill a width by height box centred on (x, y) and rotated by angle. The
            // angle is in radians, since it goes straight to cos and sin.
            const float rx = (randomFloat() - 0.5f) * width;
            const float ry = (randomFloat() - 0.5f) * height;
            p.position = float2(x + c * rx - s * ry, y + s * rx + c * ry);
        }
        else
        {
            p.position = float2(x, y);
        }
        switch (d.emitter)
        {
        case EMITTER_BOX:
        {
            const float vx = randomRange(d.minVelX, d.maxVelX);
            const float vy = randomRange(d.minVelY, d.maxVelY);
            p.velocity = float2(vx, vy);
            p.angle = 0.0f;
            break;
        }
        case EMITTER_CIRCLE:
        {
            const float speed = randomRange(d.minVel, d.maxVel);
            // The circle range is in degrees. Direction and starting angle are two separate draws
            // from it, both converted to radians.
            const float direction = randomRange(d.minAngleEmitter, d.maxAngleEmitter) * DEGREES_TO_RADIANS;
            p.velocity = float2(std::cos(direction) * speed, std::sin(direction) * speed);
            p.angle = randomRange(d.minAngleEmitter, d.maxAngleEmitter) * (PI / 180.0f);
            break;
        }
        // The bat emitter aims at its target. A particle born at x 100 with target 400 and
        // lifetime 2 gets x speed 150, reaching the target at the end of its life when gravity is
        // zero.
        default:
            // A particle without a lifetime goes at its first update and
            // needs no speed to reach its target.
            if (d.lifeTime != 0.0f)
                p.velocity = float2((d.targetX - p.position.x) / d.lifeTime,
                                    (d.targetY - p.position.y) / d.lifeTime);
            else
                p.velocity = float2(0.0f, 0.0f);
            p.angle = 0.0f;
            break;
        }
        p.layer = layer;
        p.angularVelocity = randomRange(d.minAngleVel, d.maxAngleVel);
        p.startScale = randomRange(d.minScaleBegin, d.maxScaleBegin);
        p.endScale = randomRange(d.minScaleEnd, d.maxScaleEnd);
        p.scale = p.startScale;
        p.age = 0.0f;
        p.lifetime = d.lifeTime;
        p.frame = 1;
        p.animated = d.animated;
        const int spriteCount = static_cast<int>(d.sprites.size());
        if (d.animated)
        {
            p.spriteName = d.sprites[0];
        }
        else
        {
            // randomFloat may give 1.0.
            const int index = lang::floatToInt(static_cast<float>(spriteCount) * randomFloat());
            // With three sprites and a draw of 1.0, the index is 3 and is clamped to sprite 2.
            p.spriteName = d.sprites[static_cast<size_t>(std::min(std::max(index, 0), spriteCount - 1))];
        }
        // Only the spawn lookup reports, so a name missing only at later animation frames is never
        // logged.
        lookUpSprite(p, true);
        list.push_back(std::move(p));
    }
}

void Particles::lookUpSprite(Particle& particle, bool report)
{
    game::Sprite* sprite = resources != nullptr ? resources->getSprite(particle.spriteName) : nullptr;
    particle.sprite = sprite;
    if (sprite == nullptr && report && missingSprites.insert(particle.spriteName).second)
        logMissingParticleSprite(particle.spriteName);
}

void Particles::update(float dt, bool menu)
{
    if (menu)
        advance(menuList, dt, false);
    else
        advance(inGame, dt, true);
}

void Particles::updateLevel(float dt)
{
    advance(level, dt, true);
}

void Particles::advance(std::vector<Particle>& list, float dt, bool removeBelowGround)
{
    // Compacts in place: survivors move down to slot kept, order is preserved, and the resize at
    // the end cuts the tail.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        Particle& p = list[i];
        // The ground test sees the position before this step's move. A particle that crosses y 0
        // is kept this update and removed at the next one.
        p.age += dt;
        // Written so that a NaN age or lifetime removes the particle too.
        if (!(p.age <= p.lifetime) || (removeBelowGround && p.position.y > 0.0f))
            continue;
        const Definition& d = *p.definition;
        // Velocity is updated before position, so this step's gravity already moves the particle.
        p.velocity.x += d.gravityX * dt;
        p.velocity.y += d.gravityY * dt;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.angle += p.angularVelocity * dt;
        // Scale moves linearly over the lifetime. With lifetime 2 and age 0.5, progress is 0.25; a
        // zero lifetime keeps the start scale.
        const float progress = p.lifetime != 0.0f ? p.age / p.lifetime : 0.0f;
        p.scale = p.startScale + (p.endScale - p.startScale) * progress;
        if (p.animated && !d.sprites.empty())
        {
            const int64_t spriteCount = static_cast<int64_t>(d.sprites.size());
            // Frames run from 1 to sprites times loops. With 4 sprites, 2 loops and progress 0.3,
            // frame is ceil(2.4) = 3, showing sprite (3 - 1) % 4 = 2; progress 0.9 gives frame 8
            // and sprite 3.
            const int64_t frames = spriteCount * static_cast<int64_t>(d.animationLoop);
            int64_t frame = lang::floatToInt64(std::ceil(static_cast<float>(frames) * progress));
            frame = std::min(std::max(frame, int64_t(1)), std::max(frames, int64_t(1)));
            // The sprite is looked up only when the frame changes, not at every update.
            if (frame != p.frame)
            {
                p.spriteName = d.sprites[static_cast<size_t>((frame - 1) % spriteCount)];
                lookUpSprite(p, false);
                p.frame = frame;
            }
        }
        if (kept != i)
            list[kept] = std::move(p);
        ++kept;
    }
    list.resize(kept);
}

void Particles::draw(gfx::Context* context, bool menu)
{
    if (!menu)
    {
        drawWorld(context, inGame, 0);
        return;
    }
    // Read from the globals at every menu draw, so a script change shows on the next frame.
    const float g = globals.getNumber("g_menu_particle_scale");
    gfx::RenderState& state = context->getRenderState();
    for (const Particle& p : menuList)
    {
        if (p.sprite == nullptr)
            continue;
        // k joins the particle's scale with the menu scale. The position is divided by k because k
        // also becomes the render-state scale, with no translation.
        const float k = p.scale * g;
        const float x = p.position.x / k;
        const float y = p.position.y / k;
        // A zero or overflowing divisor has nothing visible to draw.
        if (k == 0.0f || !std::isfinite(k) || !finite(x, y) || !std::isfinite(p.angle))
            continue;
        state.setOrigin(float2(static_cast<float>(p.sprite->getPivotX()), static_cast<float>(p.sprite->getPivotY())));
        state.setTranslation(float2(0.0f, 0.0f));
        state.setScale(float2(k, k));
        state.setRotation(p.angle);
        p.sprite->draw(context, x, y, PIVOT_ANCHORS);
    }
}

void Particles::drawLevel(gfx::Context* context, int layer)
{
    drawWorld(context, level, layer);
}

void Particles::drawWorld(gfx::Context* context, const std::vector<Particle>& list, int layer)
{
    const float2 camera = topLeft != nullptr ? *topLeft : float2(0.0f, 0.0f);
    const float w = worldScale != nullptr ? *worldScale : 1.0f;
    // Layers 0 and 1 draw at world scale, layer 2 at twice it.
    const float layerFactor = layer > 0 ? static_cast<float>(layer) : 1.0f;
    gfx::RenderState& state = context->getRenderState();
    for (const Particle& p : list)
    {
        // Layer 0 draws every particle of the list whatever its layer; the in-game list is drawn
        // this way.
        if (p.sprite == nullptr || (layer != 0 && p.layer != layer))
            continue;
        const float s = p.scale;
        // Camera offset and position are both divided by the particle scale s, while s times the
        // world scale and the layer factor becomes the render-state scale.
        const float tx = -camera.x / s;
        const float ty = -camera.y / s;
        const float k = s * w * layerFactor;
        const float x = p.position.x / s;
        const float y = p.position.y / s;
        if (s == 0.0f || !std::isfinite(s) || !finite(tx, ty) || !std::isfinite(k) || !finite(x, y) ||
            !std::isfinite(p.angle))
            continue;
        state.setOrigin(float2(static_cast<float>(p.sprite->getPivotX()), static_cast<float>(p.sprite->getPivotY())));
        state.setTranslation(float2(tx, ty));
        state.setScale(float2(k, k));
        state.setRotation(p.angle);
        // After the loop, the render state keeps the last drawn particle's origin, translation,
        // scale and rotation.
        p.sprite->draw(context, x, y, PIVOT_ANCHORS);
    }
}
