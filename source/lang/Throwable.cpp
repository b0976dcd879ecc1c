/*
 * Keeps the format and renders its message once, at construction, where it also logs a warning.
 * what() points into the stored message, so the pointer lives only as long as the object.
 */
#include "lang/Throwable.h"

#include "lang/Log.h"

namespace lang
{

Throwable::Throwable() {}

Throwable::Throwable(const Format& format) : format(format), message(format.format())
{
    LANG_LOG(log::WARNING, "Throwable", "Created Throwable( \"%s\" )", message.c_str());
}

Throwable::Throwable(const Throwable& other)
    : std::exception(other), format(other.format), message(other.message)
{
}

Throwable::~Throwable() {}

const char* Throwable::what() const noexcept
{
    return message.c_str();
}

} // namespace lang
