// libFuzzer target for the effect-file loader: include expansion, tokenizer
// and parser over in-memory files, with a compiler that compiles nothing.
// The input is the effect file fx/e.fx; a line "@@@ <name>" starts another
// file, fx/<name>, which passes and includes can name. fx/a.vs and fx/a.fs
// exist unless the input gives them.

#include "gfx/GraphicsException.h"
#include "gfx/gl/common/GL_Shader.h"
#include "support/FakeEffectHost.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    test::FakeEffectHost host;
    host.uniforms = {"BASEMAP", "ALPHA_FACTOR", "PROJTM", "TEX0_OFFSET"};
    host.files["fx/a.vs"] = "void main() {}";
    host.files["fx/a.fs"] = "void main() {}";

    const std::string marker = "\n@@@ ";
    std::string name = "e.fx";
    size_t start = 0;
    for (;;)
    {
        const size_t next = input.find(marker, start);
        host.files["fx/" + name] =
            input.substr(start, next == std::string::npos ? std::string::npos : next - start);
        if (next == std::string::npos)
            break;
        const size_t nameStart = next + marker.size();
        const size_t lineEnd = input.find('\n', nameStart);
        name =
            input.substr(nameStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - nameStart);
        if (lineEnd == std::string::npos)
        {
            host.files["fx/" + name] = "";
            break;
        }
        start = lineEnd + 1;
    }

    try
    {
        lang::Ptr<gfx::gl2::GL_Shader> effect(new gfx::gl2::GL_Shader(&host, "e", "fx/e.fx", 0));
        lang::Ptr<gfx::Shader> clone(effect->clone());
        const int passes = clone->begin();
        for (int pass = 0; pass < passes; ++pass)
        {
            clone->setFloat("ALPHA_FACTOR", 0.5f);
            clone->beginPass(pass);
            clone->endPass();
        }
        clone->end();
    }
    catch (const gfx::GraphicsException&)
    {
    }
    return 0;
}
