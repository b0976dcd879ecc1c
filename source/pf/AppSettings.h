#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

/// The platform's settings store; this platform has none.
class AppSettings : public lang::Object
{
public:
    class AppSettingsImpl;

    AppSettings();
    ~AppSettings() override;

    /// False: callers read no setting.
    bool isSupported() const;
    /// Throws lang::Exception "AppSettings::getBoolean not supported".
    bool getBoolean(const std::string& key) const;

private:
    lang::Ptr<AppSettingsImpl> impl;
};

} // namespace pf
