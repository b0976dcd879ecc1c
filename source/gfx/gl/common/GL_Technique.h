#pragma once

#include "gfx/gl/common/GL_Pass.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace gfx
{
namespace gl2
{

/// A named list of passes of an effect.
class GL_Technique : public lang::Object
{
public:
    explicit GL_Technique(const std::string& name);
    ~GL_Technique() override;

    /// Appends and retains the pass.
    void addPass(GL_Pass* pass);

    std::string name;
    std::vector<lang::Ptr<GL_Pass>> passes;
};

} // namespace gl2
} // namespace gfx
