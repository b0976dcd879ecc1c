/*
 * Always reports the same single preferred language; the impl carries no state.
 */
#include "pf/Locale.h"

namespace pf
{

class Locale::LocaleImpl : public lang::Object
{
};

Locale::Locale() : impl(new LocaleImpl) {}

Locale::~Locale() {}

std::vector<std::string> Locale::getPreferredLanguages() const
{
    return {"en_EN"};
}

} // namespace pf
