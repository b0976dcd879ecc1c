#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

class TextInputObserver;

/// Keyboard text entry: at most one input in the process is active and gets
/// the characters the host hands to handleCharacter. Main thread only.
class TextInput : public lang::Object
{
public:
    TextInput();
    /// An active input is no longer active afterwards.
    ~TextInput() override;

    /// Makes this the active input (any other stops, untold) with `text`;
    /// `observer` is not owned and may be null. Notifies nobody.
    void begin(const std::string& text, TextInputObserver* observer);
    /// Stops this input when it is the active one. Notifies nobody.
    void end();
    bool isActive() const;
    std::string getText() const;

    /// One character for the active input, as the host maps a pressed key
    /// without modifiers (0 for keys without one): 8 removes the last UTF-16
    /// unit, 10, 13 and 27 end the input, anything else is appended as one
    /// UTF-16 unit after the observer agrees. Surrogate units are ignored.
    static void handleCharacter(unsigned character);

    class TextInputImpl;

private:
    lang::Ptr<TextInputImpl> impl;
};

} // namespace pf
