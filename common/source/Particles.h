#pragma once

#include "HeldSprite.h"

#include "lang/Ptr.h"
#include "lang/float2.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gfx
{
class Context;
}

namespace game
{
class Resources;
class Sprite;
class SpriteSheet;
} // namespace game

/// The game's sprite particles in three lists: in-game and level particles
/// live in the world, menu particles on the screen. Definitions come from
/// the scripts' `particleTable.particles` and are cached by name on first
/// use. Published to the scripts as the table `particles`. Main thread only.
class Particles : public lua::LuaObject
{
public:
    /// No spawn takes a list past this many particles, whatever the limits.
    static constexpr int MAX_LIST_SIZE = 65536;

    enum Emitter : int32_t
    {
        EMITTER_BOX = 0,
        EMITTER_CIRCLE = 1,
        EMITTER_BAT = 2
    };

    struct Definition
    {
        std::string name;
        std::vector<std::string> sprites;
        bool animated = false;
        int32_t animationLoop = 1;
        bool randomizeBirthPosition = true;
        float lifeTime = 0;
        float gravityX = 0, gravityY = 0;
        float minAngleVel = 0, maxAngleVel = 0;
        float minScaleBegin = 0, maxScaleBegin = 0;
        float minScaleEnd = 0, maxScaleEnd = 0;
        int32_t emitter = EMITTER_BAT;
        float minVelX = 0, maxVelX = 0, minVelY = 0, maxVelY = 0;
        float minVel = 0, maxVel = 0, minAngleEmitter = 0, maxAngleEmitter = 360;
        /// Pixels: the script's fractions times the context's size.
        float targetX = 0, targetY = 0;
    };

    struct Particle
    {
        /// In the cache, which never drops an entry.
        const Definition* definition;
        std::string spriteName;
        float2 position;
        float2 velocity;
        /// 0 in the in-game and menu lists, 1 or 2 in the level list.
        int32_t layer;
        float angle;
        float angularVelocity;
        float startScale;
        float endScale;
        float scale;
        /// Null when the name is missing.
        HeldSprite sprite;
        float age;
        float lifetime;
        /// From 1; 64 bits, since sprite count times loop count may exceed an int.
        int64_t frame;
        bool animated;
    };

    /// Publishes `particles` in `globals`, where `particleTable` and
    /// `g_menu_particle_scale` are read. The camera values are read at every
    /// draw. Nothing is owned; all must outlive this object.
    Particles(lua::LuaState* state, const lua::LuaTable& globals, gfx::Context* context,
              game::Resources* resources, const float2* topLeft, const float* worldScale);
    /// Logs the sprite names that were missing.
    ~Particles() override;

    // Lua functions; addParticles is also the spawn other natives use.
    void addParticles(std::string name, float count, float x, float y, float width, float height, float angle,
                      bool ignoreLimits, bool menu);
    void addLevelParticles(std::string name, float count, float x, float y, float width, float height,
                           float angle, bool ignoreLimits);
    void setSoftLimit(float limit, float factor);
    void setHardLimit(float limit);
    /// "ingame", "menu" or "level"; anything else is ignored.
    void clear(std::string which);

    /// The menu list when `menu`, else the in-game list.
    void update(float dt, bool menu);
    void updateLevel(float dt);
    void draw(gfx::Context* context, bool menu);
    /// Layer 0 draws both layers.
    void drawLevel(gfx::Context* context, int layer);
    void clearAll();

    const std::vector<Particle>& getInGame() const { return inGame; }
    const std::vector<Particle>& getMenu() const { return menuList; }
    const std::vector<Particle>& getLevel() const { return level; }
    int getSoftLimit() const { return softLimit; }
    float getSoftFactor() const { return softFactor; }
    int getHardLimit() const { return hardLimit; }

private:
    lua::LuaTable globals;
    gfx::Context* context;
    game::Resources* resources;
    const float2* topLeft;
    const float* worldScale;
    std::vector<Particle> inGame;
    std::vector<Particle> menuList;
    std::vector<Particle> level;
    std::map<std::string, Definition> definitions;
    float softFactor;
    int32_t softLimit;
    int32_t hardLimit;
    std::set<std::string> missingSprites;
    /// Definitions without sprites, warned about once each.
    std::set<std::string> emptyDefinitions;

    const Definition& definition(const std::string& name);
    void spawn(std::vector<Particle>& list, const std::string& name, int layer, float count, float x, float y,
               float width, float height, float angle, bool ignoreLimits);
    /// Sets the particle's sprite and sheet; reports a missing name when asked.
    void lookUpSprite(Particle& particle, bool report);
    void advance(std::vector<Particle>& list, float dt, bool removeBelowGround);
    void drawWorld(gfx::Context* context, const std::vector<Particle>& list, int layer);
};
