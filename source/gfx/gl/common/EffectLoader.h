#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gfx
{
namespace gl2
{

class EffectHost;
class GL_Shader;

// Reading and parsing of effect files. Effect files are outside input: every
// failure is a gfx::GraphicsException with the messages below, never a crash.
//
// Notes for effect authors: there are no comments ("//" is text); a
// directive takes exactly one word; "#include" is textual, resolved against
// the folder of the outermost file, and a file may be included only once per
// expansion. Directive lines collected from the effect file stand in front
// of every GLSL source of a pass, file level first, so a "#version" line
// given at file level comes first, as GLSL requires.

/// The whole file of the data folder followed by one NUL byte.
std::vector<char> readTextFile(const std::string& path);

/// The file through `host` (NUL-terminated), the directive lines in front
/// (each followed by a line feed, in the order given), includes expanded.
std::vector<char> loadShaderSource(EffectHost& host, const std::string& path,
                                   const std::vector<std::string>& directives);

/// Where an include line stands: "#include" at `start`, its line ending at
/// `lineEnd`, naming `fileName`.
struct IncludeLine
{
    size_t start;
    size_t lineEnd;
    std::string fileName;
};

/// Finds the first "#include" of `text` (NUL-terminated; the NUL is not
/// searched). False when there is none. Throws "File {0}: Malformed
/// #include!" with `path` when the quotes are missing.
bool findInclude(const std::vector<char>& text, const std::string& path, IncludeLine& include);

/// Replaces every include line by the file it names, read from the folder
/// of `path`. A name included a second time, from anywhere, is cyclic.
void expandIncludes(EffectHost& host, std::vector<char>& text, const std::string& path);

bool isEffectDelimiter(char c);

/// Tokens of the expanded text with the line on which each starts (from 1).
void tokenizeEffect(const std::vector<char>& text, std::vector<std::string>& tokens,
                    std::vector<int32_t>& lines);

/// Builds techniques and passes into `effect`, compiling and linking each
/// pass's programs through its host.
void parseEffect(const std::vector<int32_t>& lines, GL_Shader* effect, const std::string& path,
                 const std::vector<std::string>& tokens);

} // namespace gl2
} // namespace gfx
