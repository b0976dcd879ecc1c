/*
 * Fills keyed values into a text: setValue and removeValue keep a map from key to value text and a
 * translate flag, and format applies the keys one after another to a working copy. Translated
 * values go through the TextGroup, which adds any id it lacks.
 */
#include "game/TextFormatter.h"

#include "game/TextGroup.h"

namespace game
{

TextFormatter::TextFormatter() {}

TextFormatter::~TextFormatter() {}

void TextFormatter::setValue(const std::string& key, const std::string& text, bool translate)
{
    values[key] = Value{text, translate};
}

void TextFormatter::removeValue(const std::string& key)
{
    values.erase(key);
}

std::string TextFormatter::format(TextGroup* group, const std::string& text) const
{
    std::string out = text;
    // Keys go in map order, so a later key also matches text that an earlier value inserted. For
    // example, with "{a}" set to "x{b}" and "{b}" set to "y", the text "{a}" becomes "x{b}" and
    // then "xy".
    for (const auto& entry : values)
    {
        const std::string& key = entry.first;
        if (key.empty())
            continue;
        const Value& value = entry.second;
        size_t at = out.find(key);
        while (at != std::string::npos)
        {
            const std::string replacement =
                group && value.translate ? group->getText(value.text) : value.text;
            out.replace(at, key.size(), replacement);
            // On past the replacement, so a value holding its own key is
            // inserted once.
            at = out.find(key, at + replacement.size());
        }
    }
    return out;
}

} // namespace game
