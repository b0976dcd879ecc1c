/*
 * Implements an effect: techniques of passes built from an effect file by the loader, plus tables
 * of named parameters that are uploaded to a pass's program when the pass begins. The call order
 * is setTechnique, then begin, which flushes the context's batcher and returns the pass count,
 * then beginPass and endPass for each pass. Parameters set by ShaderParam id are stored under the
 * name from PARAM_NAMES. When a sort mode is set, the world matrix, camera position and bones are
 * also copied into the host's depth-sort values. Clones get new techniques and passes with copied
 * render state but share each pass's program.
 */
#include "gfx/gl/common/GL_Shader.h"

#include "gfx/Context.h"
#include "gfx/GraphicsException.h"
#include "gfx/RenderBatcher.h"
#include "gfx/gl/common/EffectLoader.h"
#include "lang/String.h"

#include <cstdlib>
#include <cstring>

namespace gfx
{
namespace gl2
{

namespace
{

// The entry at a ShaderParam's numeric value names the uniform it is stored under; getParamName
// gives "" for ids outside the table.
const char* const PARAM_NAMES[] = {"NONE",    "CAMERAP", "WORLDTM",     "VIEWTM",  "VIEWTMINV", "VIEWPROJTM",
                                   "PROJTM",  "TOTALTM", "BONEWORLDTM", "TIME",    "LIGHTP0",   "LIGHTP1",
                                   "LIGHTP2", "LIGHTP3", "LIGHTP4",     "LIGHTP5", "LIGHTP6",   "LIGHTP7",
                                   "LIGHTC0", "LIGHTC1", "LIGHTC2",     "LIGHTC3", "LIGHTC4",   "LIGHTC5",
                                   "LIGHTC6", "LIGHTC7"};
const int PARAM_COUNT = sizeof(PARAM_NAMES) / sizeof(PARAM_NAMES[0]);
// selectedTechnique is 8 bits wide, so only the first 255 techniques can be chosen, and 255 marks
// no selection.
const uint8_t NO_TECHNIQUE = 255;

// A linear search that keeps first-insertion order, and for textures that order is the sampler
// unit; a null name is ignored.
template <class T, class V>
void setOrAdd(std::vector<std::pair<std::string, T>>& table, const char* name, const V& value)
{
    if (name == nullptr)
        return;
    for (std::pair<std::string, T>& entry : table)
        if (entry.first == name)
        {
            entry.second = value;
            return;
        }
    table.emplace_back(name, value);
}

template <class T> const T* find(const std::vector<std::pair<std::string, T>>& table, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const std::pair<std::string, T>& entry : table)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

// "priority": leading sign and digits; saturated, then wrapped to 8 bits.
int8_t parsePriority(const std::string& value)
{
    // strtoll skips leading whitespace and reads an optional sign and digits; it gives 0 when
    // there are no digits and saturates on overflow. The low 8 bits become the priority. Examples:
    // "300" gives 44, "-1" gives -1, "200" gives -56.
    const long long number = std::strtoll(value.c_str(), nullptr, 10);
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<unsigned long long>(number) & 0xFF));
}

} // namespace

GL_Shader::GL_Shader(EffectHost* host, const std::string& name, const std::string& path, int flags)
    : Shader(host->getEffectContext()), host(host), techniques(), name(name), path(path), flags(flags),
      sortMode(0), priority(0), selectedTechnique(0), currentPass(nullptr), techniqueSelected(true)
{
    // loadEffect throws on any error, so the resets below run only after a successful load and
    // select the first technique; begin still returns 0 when the file had none.
    loadEffect(this, path, name);
    selectedTechnique = 0;
    techniqueSelected = true;
}

GL_Shader::GL_Shader(const GL_Shader& other)
    : Shader(other.context), host(other.host), techniques(), name(other.name), path(other.path),
      flags(other.flags), sortMode(other.sortMode), priority(other.priority),
      selectedTechnique(other.selectedTechnique), currentPass(nullptr),
      techniqueSelected(other.techniqueSelected), floats(other.floats), vectors(other.vectors),
      matrices(other.matrices), matrixArrays(other.matrixArrays), textures(other.textures)
{
    // Each technique and pass object is new, so changing a clone's render state leaves the source
    // untouched, while programs are shared by reference; currentPass starts null because the clone
    // has begun no pass.
    for (const lang::Ptr<GL_Technique>& source : other.techniques)
    {
        lang::Ptr<GL_Technique> technique(new GL_Technique(source->name));
        for (const lang::Ptr<GL_Pass>& sourcePass : source->passes)
        {
            lang::Ptr<GL_Pass> pass(new GL_Pass(sourcePass->name, sourcePass->program));
            pass->state = sourcePass->state;
            technique->addPass(pass.get());
        }
        techniques.push_back(technique);
    }
}

GL_Shader::~GL_Shader()
{
    // currentProgram is cleared only while it still holds this effect's active pass's program,
    // leaving one set by another effect alone.
    if (currentProgram != nullptr && currentPass != nullptr && currentPass->program.get() == currentProgram)
        currentProgram = nullptr;
}

void GL_Shader::loadEffect(GL_Shader* effect, const std::string& path, const std::string& name)
{
    try
    {
        // The effect file itself gets no directive prefix; the parser collects its directives.
        const std::vector<char> text = loadShaderSource(*effect->host, path, std::vector<std::string>());
        std::vector<std::string> tokens;
        std::vector<int32_t> lines;
        tokenizeEffect(text, tokens, lines);
        parseEffect(lines, effect, path, tokens);
    }
    catch (const lang::Exception& e)
    {
        // No half-built technique survives a failure, and with no selection begin returns 0; the
        // cause's message follows the path after a blank line.
        effect->techniques.clear();
        effect->selectedTechnique = 0;
        effect->techniqueSelected = false;
        throw GraphicsException(lang::Format("Error in effect: {0}\n\n{1}", path, std::string(e.what())));
    }
    // Name and path are stored only when the load succeeds.
    effect->name = name;
    effect->path = path;
}

const char* GL_Shader::getParamName(int id)
{
    return id >= 0 && id < PARAM_COUNT ? PARAM_NAMES[id] : "";
}

Shader* GL_Shader::clone()
{
    return new GL_Shader(*this);
}

void GL_Shader::setTechnique(const char* techniqueName)
{
    // A null or empty name selects the technique named "Default", and the first technique with the
    // wanted name wins. When none matches, nothing is selected and begin returns 0.
    const char* wanted = techniqueName == nullptr || *techniqueName == '\0' ? "Default" : techniqueName;
    for (size_t k = 0; k < techniques.size() && k < NO_TECHNIQUE; ++k)
        if (techniques[k]->name == wanted)
        {
            selectedTechnique = static_cast<uint8_t>(k);
            techniqueSelected = true;
            return;
        }
    selectedTechnique = NO_TECHNIQUE;
    techniqueSelected = false;
}

bool GL_Shader::hasTechnique(const char* techniqueName) const
{
    // Unlike setTechnique, a null or empty name does not stand for "Default".
    if (techniqueName == nullptr || *techniqueName == '\0')
        return false;
    for (const lang::Ptr<GL_Technique>& technique : techniques)
        if (technique->name == techniqueName)
            return true;
    return false;
}

void GL_Shader::setTexture(const char* parameter, Texture* texture)
{
    // A null texture is stored too; setting a texture under an existing name replaces it but keeps
    // its sampler unit.
    setOrAdd(textures, parameter, lang::Ptr<Texture>(texture));
}

void GL_Shader::setTexture(ShaderParam id, Texture* texture)
{
    setTexture(getParamName(static_cast<int>(id)), texture);
}

void GL_Shader::setMatrix(const char* parameter, const float4x4& m)
{
    setOrAdd(matrices, parameter, m);
}

void GL_Shader::setMatrix(ShaderParam id, const float4x4& m)
{
    // With sorting on, the world matrix is also copied for the depth sort.
    if (sortMode != 0 && id == ShaderParam::WORLDTM)
        host->getSortValues().world = m;
    setMatrix(getParamName(static_cast<int>(id)), m);
}

void GL_Shader::setMatrixArray(ShaderParam id, const float4x4* list, int count)
{
    // A negative count, or a positive count with a null list, stores an empty array, which
    // beginPass skips. Bones go to the depth sort in every sort mode except none and insideout
    // (3).
    if (count < 0 || (count > 0 && list == nullptr))
        count = 0;
    if (sortMode != 0 && sortMode != 3 && id == ShaderParam::BONEWORLDTM)
        host->getSortValues().bones.assign(list, list + count);
    setOrAdd(matrixArrays, getParamName(static_cast<int>(id)), std::vector<float4x4>(list, list + count));
}

void GL_Shader::setVector(const char* parameter, const float4& v)
{
    setOrAdd(vectors, parameter, v);
}

void GL_Shader::setVector(ShaderParam id, const float4& v)
{
    // With sorting on, the camera position is also copied for the depth sort.
    if (sortMode != 0 && id == ShaderParam::CAMERAP)
        host->getSortValues().camera = v;
    setVector(getParamName(static_cast<int>(id)), v);
}

void GL_Shader::setFloat(const char* parameter, float value)
{
    setOrAdd(floats, parameter, value);
}

void GL_Shader::setFloat(ShaderParam id, float value)
{
    setFloat(getParamName(static_cast<int>(id)), value);
}

Texture* GL_Shader::getTexture(const char* parameter) const
{
    // The getters return a zero value for a name that was never set.
    const lang::Ptr<Texture>* found = find(textures, parameter);
    return found ? found->get() : nullptr;
}

float4x4 GL_Shader::getMatrix(const char* parameter) const
{
    const float4x4* found = find(matrices, parameter);
    return found ? *found : float4x4(0.0f);
}

float4 GL_Shader::getVector(const char* parameter) const
{
    const float4* found = find(vectors, parameter);
    return found ? *found : float4(0, 0, 0, 0);
}

float GL_Shader::getFloat(const char* parameter) const
{
    const float* found = find(floats, parameter);
    return found ? *found : 0.0f;
}

int GL_Shader::begin()
{
    if (!techniqueSelected || selectedTechnique >= techniques.size())
        return 0;
    // Draws queued in the batcher are flushed before any pass of this effect applies its state.
    if (context != nullptr)
        context->getBatcher()->flush();
    return static_cast<int>(techniques[selectedTechnique]->passes.size());
}

void GL_Shader::beginPass(int index)
{
    if (!techniqueSelected || selectedTechnique >= techniques.size())
        return;
    const std::vector<lang::Ptr<GL_Pass>>& passes = techniques[selectedTechnique]->passes;
    // With no selected technique or an out-of-range index, the current pass stays unchanged.
    if (index < 0 || static_cast<size_t>(index) >= passes.size())
        return;
    GL_Pass* pass = passes[static_cast<size_t>(index)].get();
    currentPass = pass;
    ShaderProgram* program = pass->program.get();
    currentProgram = program;
    // Render state is applied first. Then every stored parameter is looked up by name in this
    // pass's program and uploaded, whether or not the program declares it.
    host->applyState(pass->state);
    for (const std::pair<std::string, float>& p : floats)
        program->setUniformFloat(program->getUniformLocation(p.first.c_str()), p.second);
    for (const std::pair<std::string, float4>& p : vectors)
        program->setUniformVec4(program->getUniformLocation(p.first.c_str()), p.second);
    for (const std::pair<std::string, float4x4>& p : matrices)
        program->setUniformMatrix(program->getUniformLocation(p.first.c_str()), p.second);
    // Each texture's sampler unit is its position in the table; for example, the third texture
    // name ever set binds to unit 2.
    for (size_t unit = 0; unit < textures.size(); ++unit)
        program->bindSampler(program->getUniformLocation(textures[unit].first.c_str()),
                             static_cast<int>(unit), textures[unit].second.get());
    for (const std::pair<std::string, std::vector<float4x4>>& p : matrixArrays)
        if (!p.second.empty())
            program->setUniformMatrixArray(program->getUniformLocation(p.first.c_str()), p.second.data(),
                                           static_cast<int>(p.second.size()));
}

void GL_Shader::endPass()
{
    // Clears both, so the destructor afterwards leaves currentProgram alone.
    currentProgram = nullptr;
    currentPass = nullptr;
}

void GL_Shader::addTechnique(GL_Technique* technique)
{
    // Techniques keep the order in which they were parsed, and that order is the index
    // setTechnique selects by.
    techniques.push_back(lang::Ptr<GL_Technique>(technique));
}

void GL_Shader::setProperty(const std::string& property, const std::string& value)
{
    // Property names and sort modes are matched without regard to case.
    const std::string key = lang::toLowerCase(property);
    if (key == "priority")
    {
        priority = parsePriority(value);
        return;
    }
    if (key == "sort")
    {
        static const char* const MODES[] = {"none", "backtofront", "fronttoback", "insideout", "outsidein"};
        const std::string mode = lang::toLowerCase(value);
        // A mode's position in MODES becomes the stored value; for example, "FrontToBack" gives 2
        // and "InsideOut" gives 3. Unknown names throw, and loadEffect turns that into an "Error
        // in effect" message.
        for (int m = 0; m < 5; ++m)
            if (mode == MODES[m])
            {
                sortMode = m;
                return;
            }
        throw GraphicsException(lang::Format("Unknown sort mode {0}", value));
    }
    throw GraphicsException(lang::Format("Unknown property for shader: {0}", property));
}

} // namespace gl2
} // namespace gfx
