#pragma once

#include "game/TextGroup.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>
#include <vector>

namespace game
{

class ContainerReader;

/// The localised texts of one file: its language list, and the languages
/// loaded on request. The language "ALL" stands for every language of the
/// file. Each load reads the file again; a failed read or load leaves the
/// set as it was.
class TextGroupSet : public lang::Object
{
public:
    /// `fileName` is a path in the data folder; nothing is read yet.
    explicit TextGroupSet(const std::string& fileName);
    ~TextGroupSet() override;

    /// Reads the language list: "LDAT" of the "TEXT" chunk of version 1, or
    /// the legacy layout.
    void read();
    /// Loads and keeps the texts of `language`, or of every language with
    /// "ALL" (then returns the first language's group). Null when the file
    /// has no texts for it. Throws lang::Exception for a language the file
    /// does not list.
    TextGroup* loadLanguage(const std::string& language);
    /// Drops a loaded language, or all with "ALL"; a listed language that is
    /// not loaded is no error.
    void releaseLanguage(const std::string& language);
    /// The loaded group; lang::Exception when the language is not listed or
    /// not loaded.
    TextGroup* getTextGroup(const std::string& language) const;
    const std::vector<std::string>& getLanguages() const { return languages; }

private:
    /// Position of `language` in the list, or -1.
    int indexOf(const std::string& language) const;
    /// The group of the language at `index` as the file holds it, or null.
    lang::Ptr<TextGroup> parseLanguage(int index) const;
    /// The names of the last "LDAT" among the sub-chunks.
    static std::vector<std::string> readLanguageList(ContainerReader& reader);
    /// The group of the index-th "TXGP" among the sub-chunks, or null.
    lang::Ptr<TextGroup> parseTexts(ContainerReader& reader, int index) const;
    lang::Ptr<TextGroup> parseLegacyLanguage(ContainerReader& reader, int index) const;

    std::vector<std::string> languages;
    std::map<std::string, lang::Ptr<TextGroup>> groups;
    std::string fileName;
};

} // namespace game
