#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>

namespace flurry
{

/// The connection point of an analytics service. Nothing is transmitted:
/// every operation accepts its arguments and has no further effect.
class Flurry : public lang::Object
{
public:
    class Impl;
    using Parameters = std::map<std::string, std::string>;

    Flurry();
    ~Flurry() override;

    Flurry(const Flurry&) = delete;
    Flurry& operator=(const Flurry&) = delete;

    /// An event with the one parameter name = value.
    void logEvent(const std::string& name, const std::string& value);
    void logEvent(const std::string& name, const Parameters& parameters);
    static void endSession();

private:
    lang::Ptr<Impl> impl;
};

} // namespace flurry
