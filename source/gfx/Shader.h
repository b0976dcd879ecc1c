#pragma once

#include "gfx/ContextObject.h"
#include "gfx/ShaderParam.h"
#include "lang/float4.h"
#include "lang/float4x4.h"

#include <string>

namespace gfx
{

class Texture;

/// An effect of a context's back end: techniques, passes and parameters.
///
/// Drawing pairs the calls by scope: begin gives the pass count and is
/// matched by end; beginPass(i) is matched by endPass. A call that throws is
/// not matched; a begun pass or shader is ended also when a later step throws.
class Shader : public ContextObject
{
public:
    explicit Shader(Context* context) : ContextObject(context) {}
    ~Shader() override;

    /// A new effect with a copy of this one's parameters; reference count 0.
    virtual Shader* clone() = 0;
    virtual void setTechnique(const char* name) = 0;
    virtual bool hasTechnique(const char* name) const = 0;
    /// Back ends retain the texture while it is set.
    virtual void setTexture(const char* name, Texture* texture) = 0;
    virtual void setTexture(ShaderParam id, Texture* texture) = 0;
    virtual void setMatrix(const char* name, const float4x4& m) = 0;
    virtual void setMatrix(ShaderParam id, const float4x4& m) = 0;
    virtual void setMatrixArray(ShaderParam id, const float4x4* matrices, int count) = 0;
    virtual void setVector(const char* name, const float4& v) = 0;
    virtual void setVector(ShaderParam id, const float4& v) = 0;
    virtual void setFloat(const char* name, float value) = 0;
    virtual void setFloat(ShaderParam id, float value) = 0;
    /// Null when the name is not set.
    virtual Texture* getTexture(const char* name) const = 0;
    /// All zeros when the name is not set.
    virtual float4x4 getMatrix(const char* name) const = 0;
    virtual float4 getVector(const char* name) const = 0;
    virtual float getFloat(const char* name) const = 0;
    /// Returns the number of passes of the selected technique (0 when none).
    /// The back ends draw what their context's batcher holds first.
    virtual int begin() = 0;
    virtual void beginPass(int pass) = 0;
    virtual void endPass() = 0;
    virtual void end() = 0;
    virtual void setName(const std::string& name) = 0;
    /// 0 none, 1 back to front, 2 front to back, 3 inside out, 4 outside in.
    virtual void setSortMode(int mode) = 0;
    virtual int getPriority() const = 0;
    virtual int getSortMode() const = 0;
    virtual bool isTechniqueSelected() const = 0;
    virtual const std::string& getName() const = 0;
};

} // namespace gfx
