#pragma once

#include "lang/Object.h"

#include <map>
#include <string>
#include <vector>

namespace game
{

class TextFormatter;

/// The texts of one language by text id.
class TextGroup : public lang::Object
{
public:
    TextGroup();
    ~TextGroup() override;

    /// The text of `id`; a missing id is added with itself as its text.
    const std::string& getText(const std::string& id);
    /// Sets or replaces the text of `id`.
    void setText(const std::string& id, const std::string& text);
    /// The formatter's values filled into the text of `id`.
    std::string format(const std::string& id, const TextFormatter& formatter);
    /// All ids in byte-wise order.
    std::vector<std::string> getIds() const;

private:
    std::map<std::string, std::string> texts;
};

} // namespace game
