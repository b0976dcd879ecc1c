/*
 * A settings store with nothing behind it: isSupported reports false, and getBoolean throws for
 * every key without looking at it.
 */
#include "pf/AppSettings.h"

#include "lang/Exception.h"

namespace pf
{

class AppSettings::AppSettingsImpl : public lang::Object
{
};

AppSettings::AppSettings() : impl(new AppSettingsImpl) {}

AppSettings::~AppSettings() {}

bool AppSettings::isSupported() const
{
    return false;
}

bool AppSettings::getBoolean(const std::string&) const
{
    throw lang::Exception(lang::Format("AppSettings::getBoolean not supported"));
}

} // namespace pf
