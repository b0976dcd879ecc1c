#include "game/TextGroup.h"

#include "game/TextFormatter.h"

namespace game
{

TextGroup::TextGroup() {}

TextGroup::~TextGroup() {}

const std::string& TextGroup::getText(const std::string& id)
{
    auto it = texts.find(id);
    if (it == texts.end())
        it = texts.emplace(id, id).first;
    return it->second;
}

void TextGroup::setText(const std::string& id, const std::string& text)
{
    texts[id] = text;
}

std::string TextGroup::format(const std::string& id, const TextFormatter& formatter)
{
    // A copy: formatting may add ids to this group while it reads the text.
    const std::string text = getText(id);
    return formatter.format(this, text);
}

std::vector<std::string> TextGroup::getIds() const
{
    std::vector<std::string> ids;
    ids.reserve(texts.size());
    for (const auto& entry : texts)
        ids.push_back(entry.first);
    return ids;
}

} // namespace game
