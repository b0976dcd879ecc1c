/*
 * Turns an effect file into the techniques and passes of a GL_Shader. loadShaderSource reads a
 * file through the host, puts directive lines in front of it and splices in every "#include".
 * tokenizeEffect then splits the text into tokens, each with its line number. parseEffect walks
 * those tokens with a Parser that tracks nesting depth (file, technique, pass) and keeps a stack
 * of directive lists, one per open block. At each pass's closing brace, the pass's vertex and
 * pixel shaders, already loaded with the directives in scope, are linked into its program; every
 * error is a GraphicsException naming the offending line.
 */
#include "gfx/gl/common/EffectLoader.h"

#include "gfx/GraphicsException.h"
#include "gfx/gl/common/EffectHost.h"
#include "gfx/gl/common/GL_Shader.h"
#include "io/BundleInputStream.h"
#include "io/PathName.h"
#include "lang/Ptr.h"

#include <algorithm>
#include <cstring>

namespace gfx
{
namespace gl2
{

namespace
{

// The array's size counts its terminating NUL, so the length subtracts one, leaving eight
// characters to search for.
const char INCLUDE[] = "#include";
const size_t INCLUDE_LENGTH = sizeof(INCLUDE) - 1;

// Length of the text before its terminating NUL.
size_t textLength(const std::vector<char>& text)
{
    // An empty vector has no terminator and yields 0; otherwise the last byte is taken to be the
    // NUL.
    return text.empty() ? 0 : text.size() - 1;
}

std::string siblingPath(const std::string& path, const std::string& name)
{
    // The parent folder of `path` joined with `name`, so a referenced file is looked up beside the
    // file that names it.
    return io::PathName(io::PathName(path).getParent().toString(), name).toString();
}

bool isMalformed(const std::string& token)
{
    // The tokenizer keeps no whitespace, so a token starting with a delimiter is a one-character
    // punctuation token (# ; = { }) standing where a name or value belongs; tokens are never
    // empty, so token[0] exists.
    return isEffectDelimiter(token[0]);
}

// The `tokens` and `lines` arrays are parallel, with `i` as the cursor and `depth` 0 at file
// level, 1 inside a technique and 2 inside a pass. The parser holds references to its arguments,
// so it must not outlive the call that builds it.
struct Parser
{
    Parser(const std::vector<int32_t>& lines, GL_Shader* effect, const std::string& path,
           const std::vector<std::string>& tokens)
        : lines(lines), effect(effect), path(path), tokens(tokens), n(tokens.size()), i(0), depth(0),
          pass(nullptr), technique(nullptr), vertexShader(0), fragmentShader(0), stack(1)
    {
    }

    // The line comes from lines[i], so each failure reports the line of the token under the
    // cursor; callers fail only while i < n.
    [[noreturn]] void fail(const char* pattern) { throw GraphicsException(lang::Format(pattern, lines[i])); }
    [[noreturn]] void fail(const char* pattern, const std::string& a)
    {
        throw GraphicsException(lang::Format(pattern, lines[i], a));
    }
    [[noreturn]] void fail(const char* pattern, const std::string& a, const std::string& b)
    {
        throw GraphicsException(lang::Format(pattern, lines[i], a, b));
    }

    bool isDefined(const std::string& name) const
    {
        for (const std::vector<std::string>& list : stack)
            for (const std::string& line : list)
                if (line.size() >= 8 && line.compare(8, std::string::npos, name) == 0)
                    return true;
        return false;
    }

    // Lists are joined from the outermost block inward: file-level directives first, then the
    // technique's, then the pass's.
    std::vector<std::string> directiveLines() const
    {
        std::vector<std::string> all;
        for (const std::vector<std::string>& list : stack)
            all.insert(all.end(), list.begin(), list.end());
        return all;
    }

    // Skips to the token after the first "endif" (or also "else" when
    // `stopAtElse`) met outside nested ifdef groups.
    void skip(bool stopAtElse)
    {
        // Counts ifdef groups opened inside the skipped region. Example: skipping "A # ifdef B C #
        // endif D # endif" raises nesting to 1 at the inner ifdef and drops it to 0 at its endif,
        // then stops after the second endif. Running out of tokens leaves i at n for run to
        // finish.
        int nesting = 0;
        while (i < n)
        {
            const std::string& t = tokens[i];
            if (nesting <= 0 && (t == "endif" || (stopAtElse && t == "else")))
            {
                ++i;
                return;
            }
            if (t == "ifdef")
                ++nesting;
            else if (t == "endif")
                --nesting;
            ++i;
        }
    }

    void directive()
    {
        static const char* EOF_MESSAGE = "Line {0}: Unexpected EOF while parsing pre-prosessor directive";
        // The cursor is on "#"; the directive word follows it.
        if (i + 1 >= n)
            fail(EOF_MESSAGE);
        const std::string& word = tokens[i + 1];
        if (word == "define" || word == "pragma" || word == "version")
        {
            if (i + 2 >= n)
                fail(EOF_MESSAGE);
            const std::string& value = tokens[i + 2];
            // The line goes into the innermost open block's list, so a definition made inside a
            // technique or pass is dropped when that block closes.
            stack.back().push_back("#" + word + " " + value);
            // Defining ENABLE_MOVEUV also creates the TEX0_OFFSET vector parameter at zero, so
            // beginPass uploads it.
            if (value == "ENABLE_MOVEUV")
                effect->setVector("TEX0_OFFSET", float4(0, 0, 0, 0));
            i += 3;
        }
        else if (word == "ifdef")
        {
            if (i + 2 >= n)
                fail(EOF_MESSAGE);
            // When the name is defined, parsing continues and a later "# else" skips to the
            // matching endif. When it is not, tokens up to the matching else or endif are skipped.
            const bool defined = isDefined(tokens[i + 2]);
            i += 3;
            if (!defined)
                skip(true);
        }
        else if (word == "else")
        {
            // Meeting else while parsing means the ifdef branch was taken, so the else branch is
            // skipped up to its endif.
            i += 2;
            skip(false);
        }
        else if (word == "endif")
            i += 2;
        else
            fail("Line {0}: Unsupported pre-prosessor directive {1}", word);
    }

    // Checks name = value ; at i.
    void property(const char* eofMessage)
    {
        // The cursor stays on the name; callers read tokens[i] and tokens[i + 2], then advance by
        // four.
        if (i + 3 >= n)
            fail(eofMessage);
        if (isMalformed(tokens[i]))
            fail("Line {0}: Malformed name '{1}' for property!", tokens[i]);
        if (tokens[i + 1] != "=")
            fail("Line {0}: Malformed property! Expecting '=' instead of {1}", tokens[i + 1]);
        if (isMalformed(tokens[i + 2]))
            fail("Line {0}: Malformed value '{1}' for property!", tokens[i + 2]);
        if (tokens[i + 3] != ";")
            fail("Line {0}: Malformed property! Expecting ';' instead of {1}", tokens[i + 3]);
    }

    void topLevel()
    {
        const std::string& t = tokens[i];
        // At file level a closing brace has no block to close.
        if (t == "}")
            fail("Line {0}: Unexpected '{1}' encountered", "}");
        if (t == "technique")
        {
            if (i + 2 >= n)
                fail("Line {0}: Unexpected EOF while parsing 'technique'");
            if (isMalformed(tokens[i + 1]))
                fail("Line {0}: Malformed or missing name '{1}' for 'technique'", tokens[i + 1]);
            if (tokens[i + 2] != "{")
                fail("Line {0}: Expected '{1}' instead of: {2}", "{", tokens[i + 2]);
            // The effect keeps its own reference through addTechnique, so `technique` stays valid
            // after `created` goes out of scope.
            lang::Ptr<GL_Technique> created(new GL_Technique(tokens[i + 1]));
            effect->addTechnique(created.get());
            technique = created.get();
            // Opens the technique's directive list and enters depth 1.
            stack.emplace_back();
            depth = 1;
            i += 3;
            return;
        }
        property("Line {0}: Unexpected EOF while parsing property");
        effect->setProperty(tokens[i], tokens[i + 2]);
        i += 4;
    }

    void inTechnique()
    {
        const std::string& t = tokens[i];
        if (t == "}")
        {
            ++i;
            depth = 0;
            // Directives defined inside the technique go out of scope with it.
            stack.pop_back();
            return;
        }
        if (t != "pass")
            fail("Line {0}: Unexpected token '{1}', expecting 'pass'", t);
        if (i + 2 >= n)
            fail("Line {0}: Unexpected EOF while parsing 'pass'");
        if (isMalformed(tokens[i + 1]))
            fail("Line {0}: Malformed or missing name '{1}' for 'pass'", tokens[i + 1]);
        if (tokens[i + 2] != "{")
            fail("Line {0}: Expected '{1}' instead of: {2}", "{", tokens[i + 2]);
        // Each pass gets a new program object from the host; zeroed shader ids mark that none is
        // compiled yet.
        lang::Ptr<GL_Pass> created(new GL_Pass(tokens[i + 1], effect->getHost()->createProgram()));
        technique->addPass(created.get());
        pass = created.get();
        vertexShader = fragmentShader = 0;
        stack.emplace_back();
        depth = 2;
        i += 3;
    }

    void inPass()
    {
        if (tokens[i] == "}")
        {
            // Both shaders must have been given inside the pass before the brace closes it.
            if (vertexShader == 0)
                fail("Line {0}: Pass missing vertex shader!");
            if (fragmentShader == 0)
                fail("Line {0}: Pass missing pixel shader!");
            pass->program->link(vertexShader, fragmentShader);
            // The linked program name goes into the render state, so applying the state binds it.
            pass->state.program = pass->program->getProgram();
            vertexShader = fragmentShader = 0;
            ++i;
            depth = 1;
            stack.pop_back();
            return;
        }
        property("Line {0}: Unexpected EOF while parsing pass property");
        const std::string& key = tokens[i];
        const std::string& value = tokens[i + 2];
        // Shader files are resolved beside the effect file, and their source carries every
        // directive in scope here, outermost first; any other key is a render-state property of
        // the pass.
        if (key == "VertexShader" || key == "PixelShader")
        {
            const std::string file = siblingPath(path, value);
            const std::vector<char> source = loadShaderSource(*effect->getHost(), file, directiveLines());
            if (key == "VertexShader")
                vertexShader = pass->program->compileVertexShader(source, file);
            else
                fragmentShader = pass->program->compileFragmentShader(source, file);
        }
        else
            pass->state.setProperty(key, value);
        i += 4;
    }

    void run()
    {
        while (i < n)
        {
            // A directive may appear at any depth and leaves the depth unchanged.
            if (tokens[i] == "#")
                directive();
            else if (depth == 0)
                topLevel();
            else if (depth == 1)
                inTechnique();
            else
                inPass();
        }
        // i equals n here, so the message carries no line number; an unclosed technique or pass
        // ends up here.
        if (depth != 0)
            throw GraphicsException(lang::Format("Unexpected EOF while parsing file"));
    }

    const std::vector<int32_t>& lines;
    GL_Shader* effect;
    const std::string& path;
    const std::vector<std::string>& tokens;
    const size_t n;
    size_t i;
    int depth;
    GL_Pass* pass;
    GL_Technique* technique;
    unsigned vertexShader;
    unsigned fragmentShader;
    std::vector<std::vector<std::string>> stack;
};

} // namespace

std::vector<char> readTextFile(const std::string& path)
{
    lang::Ptr<io::InputStream> stream(new io::BundleInputStream(path));
    std::vector<char> text;
    char buffer[4096];
    for (;;)
    {
        // Reads 4096-byte chunks until read returns zero or less; an empty file yields a vector
        // holding only the NUL.
        const int count = stream->read(buffer, sizeof(buffer));
        if (count <= 0)
            break;
        text.insert(text.end(), buffer, buffer + count);
    }
    text.push_back('\0');
    return text;
}

// Defined out of line here, together with readFile.
EffectHost::~EffectHost() {}

std::vector<char> EffectHost::readFile(const std::string& path)
{
    return readTextFile(path);
}

std::vector<char> loadShaderSource(EffectHost& host, const std::string& path,
                                   const std::vector<std::string>& directives)
{
    std::vector<char> text = host.readFile(path);
    // A host's readFile may return text without a terminator, so one is added when missing and the
    // result always ends in a NUL.
    if (text.empty() || text.back() != '\0')
        text.push_back('\0');
    std::string prefix;
    for (const std::string& line : directives)
        prefix += line + "\n";
    // Example: directives {"#version 120", "#define SKIN"} put "#version 120\n#define SKIN\n"
    // before the file's first byte. Includes are expanded afterwards, so included text lands after
    // the directives.
    text.insert(text.begin(), prefix.begin(), prefix.end());
    expandIncludes(host, text, path);
    return text;
}

bool findInclude(const std::vector<char>& text, const std::string& path, IncludeLine& include)
{
    const size_t length = textLength(text);
    const char* begin = text.data();
    const char* end = begin + length;
    // Matches "#include" anywhere in the text, not only at the start of a line.
    const char* found = std::search(begin, end, INCLUDE, INCLUDE + INCLUDE_LENGTH);
    if (found == end)
        return false;
    const char* afterKeyword = found + INCLUDE_LENGTH;
    const char* lineEnd = afterKeyword;
    // The line ends at the first CR or LF, and that character stays in the text; the name must be
    // quoted on the same line.
    while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
        ++lineEnd;
    const char* open = std::find(afterKeyword, lineEnd, '"');
    // The name lies between the first two quotes; anything after the closing quote up to the line
    // end is removed with the line.
    const char* close = open == lineEnd ? lineEnd : std::find(open + 1, lineEnd, '"');
    if (open == lineEnd || close == lineEnd)
        throw GraphicsException(lang::Format("File {0}: Malformed #include!", path));
    include.start = static_cast<size_t>(found - begin);
    include.lineEnd = static_cast<size_t>(lineEnd - begin);
    include.fileName.assign(open + 1, close);
    return true;
}

void expandIncludes(EffectHost& host, std::vector<char>& text, const std::string& path)
{
    // The outermost file's own name starts the chain, so an include of it is rejected as well.
    // Names are compared as written, so "a.glsl" and "sub/../a.glsl" count as different files.
    std::vector<std::string> chain(1, io::PathName(path).getFileName());
    IncludeLine include;
    // Each search starts from the beginning again, so includes inside spliced-in text are expanded
    // next. Every name joins the chain and never leaves it, so each file is spliced at most once
    // and the loop ends.
    while (findInclude(text, path, include))
    {
        if (std::find(chain.begin(), chain.end(), include.fileName) != chain.end())
            throw GraphicsException(
                lang::Format("File {0} contains cyclic dependencies ({1}) which are not supported!", path,
                             include.fileName));
        chain.push_back(include.fileName);
        // Read from the folder of the outermost `path`, not of the file that contains the include.
        const std::vector<char> included = host.readFile(siblingPath(path, include.fileName));
        // The included file's trailing NUL, when present, is dropped so `text` keeps a single
        // terminator at its end.
        const size_t includedLength =
            included.empty() ? 0 : (included.back() == '\0' ? included.size() - 1 : included.size());
        text.erase(text.begin() + static_cast<std::ptrdiff_t>(include.start),
                   text.begin() + static_cast<std::ptrdiff_t>(include.lineEnd));
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(include.start), included.begin(),
                    included.begin() + static_cast<std::ptrdiff_t>(includedLength));
    }
}

bool isEffectDelimiter(char c)
{
    switch (c)
    {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case ';':
    case '=':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

void tokenizeEffect(const std::vector<char>& text, std::vector<std::string>& tokens,
                    std::vector<int32_t>& lines)
{
    tokens.clear();
    lines.clear();
    int32_t line = 1;
    size_t p = 0;
    const size_t size = text.size();
    // Stops at the first NUL, which ends the text both loaders produce.
    while (p < size && text[p] != '\0')
    {
        const char c = text[p];
        if (!isEffectDelimiter(c))
        {
            const size_t start = p;
            // Example: "priority=3;" yields "priority", "=", "3" and ";", each with the current
            // line.
            while (p < size && !isEffectDelimiter(text[p]))
                ++p;
            tokens.emplace_back(text.data() + start, p - start);
            lines.push_back(line);
            continue;
        }
        // Only LF advances the line count, so CRLF counts once and a lone CR not at all.
        if (c == '\n')
            ++line;
        else if (c != '\t' && c != '\r' && c != ' ')
        {
            tokens.emplace_back(1, c);
            lines.push_back(line);
        }
        ++p;
    }
}

void parseEffect(const std::vector<int32_t>& lines, GL_Shader* effect, const std::string& path,
                 const std::vector<std::string>& tokens)
{
    // The parser lives only for this call because it holds references to the arguments.
    Parser(lines, effect, path, tokens).run();
}

} // namespace gl2
} // namespace gfx
