#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>

namespace io
{
class InputStream;
} // namespace io

namespace game
{

class CompoSprite;
class ContainerReader;
class SpriteProvider;

/// The composite sprites of one container file, by name.
class CompoSpriteSet : public lang::Object
{
public:
    CompoSpriteSet();
    /// Reads the rest of `in`, a container with "COMP" chunks of version 1
    /// or 2, and resolves every part's sprite through `provider`. Throws
    /// io::IOException "Malformed VX3D file: <stream>" without the magic or
    /// with a header length past the end, and lang::Exception when a part
    /// names a sprite the provider does not know.
    CompoSpriteSet(SpriteProvider* provider, io::InputStream& in);
    ~CompoSpriteSet() override;

    /// Null when there is none of that name.
    CompoSprite* getComposition(const std::string& name) const;
    const std::map<std::string, lang::Ptr<CompoSprite>>& getCompositions() const { return compositions; }

private:
    void readBody(ContainerReader& reader, SpriteProvider* provider, int version);

    std::map<std::string, lang::Ptr<CompoSprite>> compositions;
};

} // namespace game
