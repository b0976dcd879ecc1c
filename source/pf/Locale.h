#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace pf
{

/// The user's preferred languages.
class Locale : public lang::Object
{
public:
    class LocaleImpl;

    Locale();
    ~Locale() override;

    /// Exactly {"en_EN"}, whatever the environment says: the scripts pick
    /// their texts by this value.
    std::vector<std::string> getPreferredLanguages() const;

private:
    lang::Ptr<LocaleImpl> impl;
};

} // namespace pf
