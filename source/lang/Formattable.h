#pragma once

#include <string>
#include <type_traits>

namespace lang
{

/// One argument of a lang::Format: nothing, a number or a text.
/// Integers are stored as numbers.
class Formattable
{
public:
    enum Kind
    {
        KIND_NONE = 0,
        KIND_NUMBER = 1,
        KIND_TEXT = 2,
    };

    Formattable() : number(0), kind(KIND_NONE) {}
    template <class N, class = typename std::enable_if<std::is_arithmetic<N>::value>::type>
    Formattable(N value) : number(static_cast<double>(value)), kind(KIND_NUMBER)
    {
    }
    Formattable(const std::string& value) : number(0), text(value), kind(KIND_TEXT) {}
    Formattable(const char* value) : number(0), text(value ? value : ""), kind(KIND_TEXT) {}

    int getKind() const { return kind; }
    double getNumber() const { return number; }
    const std::string& getText() const { return text; }

    /// Appends the rendering of this argument with `options` (the
    /// text between the index digit and the closing brace).
    void formatInto(std::string& out, const char* options, size_t optionsLength) const;

private:
    double number;
    std::string text;
    int kind;
};

} // namespace lang
