#pragma once

#include "lang/Format.h"

#include <exception>
#include <string>

#define LANG_EXPORT __attribute__((visibility("default")))

namespace lang
{

/// Base of all engine errors: keeps the lang::Format it was built from and the
/// message rendered once from it. Building one from a format logs a WARNING
/// on the channel "Throwable"; copies log nothing.
class LANG_EXPORT Throwable : public std::exception
{
public:
    Throwable();
    Throwable(const Format& format);
    Throwable(const Throwable& other);
    Throwable& operator=(const Throwable& other) = default;
    ~Throwable() override;

    const char* what() const noexcept override;
    const Format& getFormat() const { return format; }

private:
    Format format;
    std::string message;
};

} // namespace lang
