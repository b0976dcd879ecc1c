#pragma once

#include "lang/Object.h"

#include <map>
#include <string>

namespace game
{

class TextGroup;

/// Named values filled into texts in place of their keys.
class TextFormatter : public lang::Object
{
public:
    TextFormatter();
    ~TextFormatter() override;

    /// With `translate` set, `text` is a text id looked up in the group given
    /// to format.
    void setValue(const std::string& key, const std::string& text, bool translate);
    void removeValue(const std::string& key);
    /// `text` with every occurrence of each non-empty key replaced by its
    /// value, keys taken in byte-wise order. A translated value missing from
    /// `group` (which may be null) is added to it with its id as text.
    std::string format(TextGroup* group, const std::string& text) const;

private:
    struct Value
    {
        std::string text;
        bool translate;
    };
    std::map<std::string, Value> values;
};

} // namespace game
