#pragma once

#include <string>

namespace pf
{

/// Watches a text input: asked before each typed character is appended, told
/// after each change.
class TextInputObserver
{
public:
    /// `newText` is the text with the character appended; false rejects it.
    virtual bool shouldChangeText(const std::string& newText, unsigned character) = 0;
    virtual void textChanged(const std::string& text) = 0;

protected:
    ~TextInputObserver() = default;
};

} // namespace pf
