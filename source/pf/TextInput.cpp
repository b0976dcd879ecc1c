/*
 * Keeps one process-wide pointer to the active input's impl. begin sets it; end, both destructors
 * and the ending keys clear it. handleCharacter edits only the text it points to, asking the
 * observer before an append and telling it after each change.
 */
#include "pf/TextInput.h"

#include "lang/UTF.h"
#include "pf/TextInputObserver.h"

namespace pf
{

class TextInput::TextInputImpl : public lang::Object
{
public:
    ~TextInputImpl() override;

    std::string text;
    TextInputObserver* observer = nullptr;
};

namespace
{

// A function-local static, so the pointer exists before any input is built; it never owns what it
// points to.
TextInput::TextInputImpl*& activeInput()
{
    static TextInput::TextInputImpl* active = nullptr;
    return active;
}

} // namespace

TextInput::TextInputImpl::~TextInputImpl()
{
    // The host must never hand a character to a destroyed input.
    if (activeInput() == this)
        activeInput() = nullptr;
}

TextInput::TextInput() : impl(new TextInputImpl) {}

TextInput::~TextInput()
{
    // end clears the pointer only when this input is the active one, so destroying an inactive
    // input leaves another's input running.
    end();
}

void TextInput::begin(const std::string& text, TextInputObserver* observer)
{
    activeInput() = impl.get();
    impl->text = text;
    impl->observer = observer;
}

void TextInput::end()
{
    if (isActive())
        activeInput() = nullptr;
}

bool TextInput::isActive() const
{
    return activeInput() == impl.get();
}

std::string TextInput::getText() const
{
    return impl->text;
}

void TextInput::handleCharacter(unsigned character)
{
    TextInputImpl* input = activeInput();
    if (!input)
        return;
    if (character == 8)
    {
        // On empty text nothing is removed and the observer is not told.
        if (input->text.empty())
            return;
        std::u16string units = lang::utf8ToUtf16(input->text);
        if (!units.empty())
            units.pop_back();
        // A high surrogate left behind is dropped by the conversion.
        input->text = lang::utf16ToUtf8(units);
        if (input->observer)
            input->observer->textChanged(input->text);
        return;
    }
    // Line feed, carriage return and escape end the input without telling the observer.
    if (character == 10 || character == 13 || character == 27)
    {
        activeInput() = nullptr;
        return;
    }
    // Only the low 16 bits are kept: 0x1F600 becomes 0xF600, which is not a surrogate and is
    // appended as one unit.
    char16_t unit = static_cast<char16_t>(character & 0xFFFF);
    // A lone surrogate would be stored as invalid UTF-8; keys never give one.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return;
    // Character 0 appends nothing, but it still goes through the observer, which is then told of
    // unchanged text.
    std::string added = unit == 0 ? std::string() : lang::utf16ToUtf8(std::u16string(1, unit));
    std::string changed = input->text + added;
    // The observer sees the would-be text first; on rejection the text stays as it was and
    // textChanged is not called.
    if (input->observer && !input->observer->shouldChangeText(changed, character))
        return;
    input->text = changed;
    if (input->observer)
        input->observer->textChanged(input->text);
}

} // namespace pf
