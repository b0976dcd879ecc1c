/*
 * Every logged event goes to an Impl whose logEvent discards it, and endSession does nothing
 * either.
 */
#include "flurry/Flurry.h"

namespace flurry
{

/// No service is connected: events end here.
class Flurry::Impl : public lang::Object
{
public:
    void logEvent(const std::string&, const Parameters&) {}
};

Flurry::Flurry() : impl(new Impl) {}

Flurry::~Flurry() {}

void Flurry::logEvent(const std::string& name, const std::string& value)
{
    // The name doubles as the parameter's key: logEvent("level", "3") logs event "level" with
    // {"level": "3"}.
    logEvent(name, Parameters{{name, value}});
}

void Flurry::logEvent(const std::string& name, const Parameters& parameters)
{
    impl->logEvent(name, parameters);
}

void Flurry::endSession() {}

} // namespace flurry
