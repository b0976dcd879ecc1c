/*
 * Stands in for the GL program and effect-file layer so effect code can run without a driver.
 * FakeEffectHost serves effect sources from the in-memory `files` map, creates a new FakeProgram
 * on each createProgram call and keeps every applied GL_State. Each FakeProgram records the shader
 * sources it is asked to compile and numbers those shaders from 1. It derives a program id from
 * the linked vertex shader and logs each uniform or sampler upload to a known location in `sent`.
 * Tests fill `files` and `uniforms` before the code under test runs, then inspect `programs`,
 * `applied` and each program's fields.
 */
#pragma once

#include "gfx/GraphicsException.h"
#include "gfx/gl/GL_State.h"
#include "gfx/gl/common/EffectHost.h"
#include "io/IOException.h"

#include <map>
#include <string>
#include <vector>

namespace test
{

/// A program object that compiles and links nothing: it records the sources
/// it was given and answers uniform locations from a list of names. A source
/// that contains "FAIL_COMPILE" fails as a GLSL compile error would.
class FakeProgram : public gfx::gl2::ShaderProgram
{
public:
    // One upload: kind is "float", "vec4", "matrix", "matrices" or "sampler"; unit and texture
    // carry values only for samplers and are -1 and null otherwise.
    struct Sent
    {
        std::string kind;
        int location;
        int unit;
        gfx::Texture* texture;
    };

    unsigned compileVertexShader(const std::vector<char>& source, const std::string& path) override
    {
        return compile("vertex", source, path, vertexSources);
    }
    unsigned compileFragmentShader(const std::vector<char>& source, const std::string& path) override
    {
        return compile("fragment", source, path, fragmentSources);
    }
    void link(unsigned vertexShader, unsigned fragmentShader) override
    {
        linkedVertex = vertexShader;
        linkedFragment = fragmentShader;
        // Ties the program id to the vertex shader, e.g. vertex shader 1 gives program 1001, so a
        // test can tell which compile was linked.
        program = 1000 + vertexShader;
    }
    unsigned getProgram() const override { return program; }
    // Only data type 0 has an attribute slot; every other type reports -1, as for an attribute the
    // shader does not use.
    int getAttributeLocation(int dataType) const override { return dataType == 0 ? 0 : -1; }
    // The location is the name's index in `uniforms`, e.g. ["a","b"] gives "b" location 1; names
    // absent from the list get -1, and the setters below drop uploads to -1.
    int getUniformLocation(const char* name) const override
    {
        for (size_t i = 0; i < uniforms.size(); ++i)
            if (uniforms[i] == name)
                return static_cast<int>(i);
        return -1;
    }
    void setUniformFloat(int location, float) override { record("float", location); }
    void setUniformVec4(int location, const float4&) override { record("vec4", location); }
    void setUniformMatrix(int location, const float4x4&) override { record("matrix", location); }
    void setUniformMatrixArray(int location, const float4x4*, int) override { record("matrices", location); }
    void bindSampler(int location, int unit, gfx::Texture* texture) override
    {
        if (location >= 0)
            sent.push_back(Sent{"sampler", location, unit, texture});
    }

    std::vector<std::string> uniforms;
    std::vector<std::string> vertexSources;
    std::vector<std::string> fragmentSources;
    std::vector<std::string> paths;
    std::vector<Sent> sent;
    unsigned nextShader = 1;
    unsigned linkedVertex = 0;
    unsigned linkedFragment = 0;
    unsigned program = 0;

private:
    unsigned compile(const char* kind, const std::vector<char>& source, const std::string& path,
                     std::vector<std::string>& sources)
    {
        // Drops the last byte, the terminating zero that readFile appends, so stored sources
        // compare equal to the file text; an empty vector gives an empty string.
        const std::string text(source.data(), source.empty() ? 0 : source.size() - 1);
        // Throws before recording anything, so a failed compile adds no source or path and does
        // not advance nextShader.
        if (text.find("FAIL_COMPILE") != std::string::npos)
            throw gfx::GraphicsException(
                lang::Format(std::string("Failed to compile ") + kind + " shader: {0}\n\n{1}", path,
                             "0:1(1): error: FAIL_COMPILE"));
        sources.push_back(text);
        paths.push_back(path);
        return nextShader++;
    }
    void record(const char* kind, int location)
    {
        if (location >= 0)
            sent.push_back(Sent{kind, location, -1, nullptr});
    }
};

/// Effect files in memory and fake programs. Uniform names given in
/// `uniforms` are what every new program reports.
class FakeEffectHost : public gfx::gl2::EffectHost
{
public:
    explicit FakeEffectHost(gfx::Context* context = nullptr) : context(context) {}

    gfx::Context* getEffectContext() override { return context; }
    lang::Ptr<gfx::gl2::ShaderProgram> createProgram() override
    {
        lang::Ptr<FakeProgram> program(new FakeProgram());
        // Copied at creation, so changing `uniforms` later affects only programs created
        // afterwards.
        program->uniforms = uniforms;
        programs.push_back(program);
        return lang::Ptr<gfx::gl2::ShaderProgram>(program.get());
    }
    std::vector<char> readFile(const std::string& path) override
    {
        std::map<std::string, std::string>::const_iterator found = files.find(path);
        if (found == files.end())
            throw io::IOException(lang::Format("Cannot open file {0}", path));
        std::vector<char> text(found->second.begin(), found->second.end());
        // Appends a zero byte so the source can be read as a C string; compile strips it again.
        text.push_back('\0');
        return text;
    }
    void applyState(const gfx::gl2::GL_State& state) override { applied.push_back(state); }
    gfx::gl2::DepthSortValues& getSortValues() override { return sortValues; }

    gfx::Context* context;
    std::map<std::string, std::string> files;
    std::vector<std::string> uniforms;
    std::vector<lang::Ptr<FakeProgram>> programs;
    std::vector<gfx::gl2::GL_State> applied;
    gfx::gl2::DepthSortValues sortValues;
};

} // namespace test
