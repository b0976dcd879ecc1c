// The particle-definition reader: the input is a particle file, a Lua chunk
// loaded into a new table published as `particleTable` in a bounded
// interpreter. Every definition it names is spawned into the three lists,
// which are then updated and drawn for 30 frames on the fake context. A
// missing required table is an expected outcome; a non-finite number that
// reaches the renderer is a fault.

#include "BoundedLua.h"

#include "Particles.h"

#include "game/Resources.h"
#include "game/SpriteSheet.h"
#include "gfx/Image.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lang/Random.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaTable.h"
#include "support/FakeContext.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

const size_t MAX_DEFINITIONS = 64;

bool finite(float v)
{
    return std::isfinite(v);
}

void checkRecorded(test::FakeContext& context)
{
    for (const test::FakeSpriteCall& c : context.spriteCalls)
    {
        const gfx::RenderState& s = c.renderState;
        if (!finite(c.x) || !finite(c.y) || !finite(c.width) || !finite(c.height) || !finite(s.translation.x) ||
            !finite(s.translation.y) || !finite(s.scale.x) || !finite(s.scale.y) || !finite(s.origin.x) ||
            !finite(s.origin.y) || !finite(s.rotation[0].x) || !finite(s.rotation[0].y) ||
            !finite(s.rotation[1].x) || !finite(s.rotation[1].y))
            __builtin_trap();
    }
    for (const test::FakeDraw& d : context.draws)
        for (const float4& p : d.positions)
            if (!finite(p.x) || !finite(p.y) || !finite(p.z))
                __builtin_trap();
    context.spriteCalls.clear();
    context.draws.clear();
}

/// The string keys of particleTable.particles, at most MAX_DEFINITIONS.
std::vector<std::string> definitionNames(lua::LuaTable& particleTable)
{
    std::vector<std::string> names;
    if (!particleTable.isTable("particles"))
        return names;
    lua::LuaTable particles = particleTable.getTable("particles");
    lua::LuaState* state = particles.getState();
    lua_State* L = state->getLuaState();
    lua::LuaStackGuard guard(L);
    lua_checkstack(L, 4);
    state->pushTable(&particles);
    lua_pushnil(L);
    while (names.size() < MAX_DEFINITIONS && lua_next(L, -2))
    {
        // Keys are read without converting them: that would break the walk.
        if (lua_type(L, -2) == LUA_TSTRING)
            names.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

void run(const uint8_t* data, size_t size)
{
    static lang::Ptr<test::FakeContext> context = []
    {
        lang::Ptr<test::FakeContext> c(new test::FakeContext(800, 600));
        c->log.recording = true;
        return c;
    }();
    static lang::Ptr<game::Resources> resources = []
    {
        lang::Ptr<game::Resources> r(new game::Resources(context.get()));
        lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet(
            lang::Ptr<gfx::Image>(context->createImage(64, 64, 0, gfx::SurfaceFormat::A8R8G8B8, 0))));
        sheet->addSprite("P1", 0, 0, 8, 8, 4, 4);
        sheet->addSprite("P2", 8, 0, 8, 8, 0, 0);
        sheet->addSprite("P3", 16, 0, 16, 8, 8, 8);
        sheet->addSprite("P4", 0, 16, 32, 32, 16, 16);
        r->addSpriteSheet("particles", sheet.get());
        return r;
    }();

    randomSeed(1);
    fuzz::BoundedLua lua;
    {
        lua::LuaTable globals(lua.get());
        globals.set("g_menu_particle_scale", 0.75f);
        const float2 topLeft(-40.0f, -300.0f);
        const float worldScale = 1.5f;
        Particles particles(lua.get(), globals, context.get(), resources.get(), &topLeft, &worldScale);

        lua::LuaTable particleTable(lua.get());
        try
        {
            io::ByteArrayInputStream in(data, static_cast<int>(size));
            lua.limitInstructions();
            particleTable.load(in);
        }
        catch (const lang::Exception&)
        {
            // Compile errors, refused bytecode and errors of the chunk; what
            // it assigned before an error stays.
        }
        globals.set("particleTable", particleTable);

        for (const std::string& name : definitionNames(particleTable))
        {
            try
            {
                particles.addParticles(name, 5, 100, -20, 30, 10, 0.3f, true, false);
                particles.addParticles(name, 5, 300, 200, 30, 10, -0.3f, true, true);
                particles.addLevelParticles(name, 5, 100, -20, 30, 10, 0.3f, true);
                particles.addLevelParticles(name, 5, 100, -20, 30, 10, 0.3f, true);
            }
            catch (const lang::Exception&)
            {
                // A definition without a required table.
            }
        }

        for (int frame = 0; frame < 30; ++frame)
        {
            particles.update(1.0f / 30.0f, false);
            particles.updateLevel(1.0f / 30.0f);
            particles.update(1.0f / 30.0f, true);
            particles.draw(context.get(), false);
            particles.draw(context.get(), true);
            particles.drawLevel(context.get(), 0);
            particles.drawLevel(context.get(), 2);
            checkRecorded(*context);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    run(data, size);
    return 0;
}
