/*
 * Reads the language list of a localisation file and loads one TextGroup per language on request.
 * read fills `languages`, either from the LDAT sub-chunks of a version-1 TEXT container or, when
 * the magic is missing, from the legacy header. loadLanguage reopens the file through
 * parseLanguage, which picks parseTexts or parseLegacyLanguage by that same magic test, and keeps
 * the result in `groups`. indexOf turns a name into the position that selects a TXGP chunk or a
 * legacy table entry. read must run before any load, release or get; until then the list is empty
 * and every named language throws.
 */
#include "game/TextGroupSet.h"

#include "game/ContainerReader.h"
#include "io/IOException.h"
#include "lang/Exception.h"

#include <cstdint>
#include <utility>

namespace game
{

namespace
{

// Compared exactly, so "all" in another case is an ordinary language name.
const char* const ALL = "ALL";

// Chunk ids built by ContainerReader::tag and compared with Chunk::id by the chunk loops below.
const uint32_t TEXT = ContainerReader::tag("TEXT");
const uint32_t LDAT = ContainerReader::tag("LDAT");
const uint32_t LIDS = ContainerReader::tag("LIDS");
const uint32_t TXGP = ContainerReader::tag("TXGP");

// Version test handed to walk; only 1 is accepted.
bool acceptsVersion1(int version)
{
    return version == 1;
}

// Reads `count` strings in file order; a count of zero or below gives an empty list.
std::vector<std::string> readNames(io::DataInputStream& in, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(in.readUTF());
    return names;
}

// Marked [[noreturn]], so getTextGroup needs no return after its final call.
[[noreturn]] void throwLanguageError(const char* pattern, const std::string& language)
{
    throw lang::Exception(lang::Format(pattern, language));
}

} // namespace

TextGroupSet::TextGroupSet(const std::string& fileName) : fileName(fileName) {}

TextGroupSet::~TextGroupSet() {}

void TextGroupSet::read()
{
    // A new reader on each call; no stream is kept between read and the later loads.
    ContainerReader reader(fileName);
    io::DataInputStream& in = reader.in();
    // Assigned to `languages` only after the whole read is done, so a throw partway through keeps
    // the earlier list.
    std::vector<std::string> found;
    if (reader.readMagic())
    {
        reader.readLength();
        reader.walk(TEXT, acceptsVersion1, [&](int) { found = readLanguageList(reader); });
    }
    else
    {
        // Legacy header: one unsigned byte that is not used, then the block size, then the count.
        in.readUnsignedByte();
        in.readInt(); // the language block's size, not needed here
        // The count is a signed byte, so a stored 0xFF gives -1 and readNames reads no names.
        found = readNames(in, static_cast<signed char>(in.readByte()));
    }
    languages = std::move(found);
}

int TextGroupSet::indexOf(const std::string& language) const
{
    for (size_t i = 0; i < languages.size(); ++i)
        if (languages[i] == language)
            return static_cast<int>(i);
    return -1;
}

lang::Ptr<TextGroup> TextGroupSet::parseLanguage(int index) const
{
    // Same magic test as read, so the file picks the same layout on both paths.
    ContainerReader reader(fileName);
    if (!reader.readMagic())
        return parseLegacyLanguage(reader, index);
    reader.readLength();
    lang::Ptr<TextGroup> result;
    // If walk never runs the callback, the result stays null.
    reader.walk(TEXT, acceptsVersion1, [&](int) { result = parseTexts(reader, index); });
    return result;
}

std::vector<std::string> TextGroupSet::readLanguageList(ContainerReader& reader)
{
    io::DataInputStream& in = reader.in();
    std::vector<std::string> found;
    // The sub-chunks run to the end of the file; a later LDAT wins.
    ContainerReader::Chunk chunk;
    while (reader.nextChunk(chunk))
    {
        // The name count here is a short, not a byte as in the legacy layout.
        if (chunk.id == LDAT)
            found = readNames(in, in.readShort());
        else
            reader.skip(chunk.size);
    }
    return found;
}

lang::Ptr<TextGroup> TextGroupSet::parseTexts(ContainerReader& reader, int index) const
{
    io::DataInputStream& in = reader.in();
    std::vector<std::string> ids;
    // Counts TXGP chunks only, so index N is the N-th TXGP from 0, whatever chunks lie between
    // them. With index 2, the first two are skipped and the third is read.
    int txgpIndex = 0;
    ContainerReader::Chunk chunk;
    while (reader.nextChunk(chunk))
    {
        if (chunk.id == LIDS)
        {
            ids = readNames(in, in.readShort());
            continue;
        }
        if (chunk.id != TXGP)
        {
            reader.skip(chunk.size);
            continue;
        }
        // Checked before the index test, so even a TXGP that would be skipped throws when no LIDS
        // came first.
        if (ids.empty())
            throw io::IOException(lang::Format("Missing LIDS chunk before TXGP chunk in file {0}", fileName));
        if (txgpIndex != index)
        {
            reader.skip(chunk.size);
            ++txgpIndex;
            continue;
        }
        // Texts are paired with ids by position: the k-th string read is the text of ids[k].
        lang::Ptr<TextGroup> group(new TextGroup);
        for (const std::string& id : ids)
            group->setText(id, in.readUTF());
        // Found: whatever follows is not read.
        reader.skipToEnd();
        return group;
    }
    // An index past the last TXGP gives null, which loadLanguage returns as is.
    return nullptr;
}

lang::Ptr<TextGroup> TextGroupSet::parseLegacyLanguage(ContainerReader& reader, int index) const
{
    io::DataInputStream& in = reader.in();
    // Skips a byte, then the language block by its own size, then reads the id list.
    in.readUnsignedByte();
    reader.skip(static_cast<uint32_t>(in.readInt()));
    const std::vector<std::string> ids = readNames(in, in.readShort());
    // A table of 4-byte ints follows, one per language. The int at `index` gives the bytes to skip
    // to reach that language's strings; with index 2, 8 bytes are skipped and the third int is
    // read.
    reader.skip(4u * static_cast<uint32_t>(index));
    reader.skip(static_cast<uint32_t>(in.readInt()));
    lang::Ptr<TextGroup> group(new TextGroup);
    for (const std::string& id : ids)
        group->setText(id, in.readUTF());
    return group;
}

TextGroup* TextGroupSet::loadLanguage(const std::string& language)
{
    if (language == ALL)
    {
        // Every language parsed before any is stored, so a failure midway
        // leaves the set as it was.
        std::vector<std::pair<std::string, lang::Ptr<TextGroup>>> loaded;
        for (const std::string& name : languages)
            loaded.emplace_back(name, parseLanguage(indexOf(name)));
        for (const auto& entry : loaded)
            if (entry.second)
                groups[entry.first] = entry.second;
        // Null when the list is empty or the first language has no texts, though other languages
        // may already be stored by then.
        if (loaded.empty() || !loaded.front().second)
            return nullptr;
        // The stored group, which the set keeps alive.
        return groups[languages.front()].get();
    }
    const int index = indexOf(language);
    // Throws before the file is opened.
    if (index < 0)
        throwLanguageError(
            "Trying to load TextGroup for language not present in data file. Language: \"{0}\"", language);
    lang::Ptr<TextGroup> group = parseLanguage(index);
    if (!group)
        return nullptr;
    // Replaces any group that was loaded earlier under this name.
    groups[language] = group;
    return group.get();
}

void TextGroupSet::releaseLanguage(const std::string& language)
{
    if (language == ALL)
    {
        // Clears every loaded group without consulting the list.
        groups.clear();
        return;
    }
    if (indexOf(language) < 0)
        throwLanguageError(
            "Trying to release TextGroup for language not present in data file. Language: \"{0}\"", language);
    // Erasing a listed language that was never loaded does nothing.
    groups.erase(language);
}

TextGroup* TextGroupSet::getTextGroup(const std::string& language) const
{
    // Loaded groups are found without checking the list; `groups` only gets listed names.
    auto it = groups.find(language);
    if (it != groups.end())
        return it->second.get();
    if (indexOf(language) < 0)
        throwLanguageError("Trying to get TextGroup for language not present in data file. Language: \"{0}\"",
                           language);
    // The language is listed but not loaded.
    throwLanguageError("Trying to get TextGroup for language which is not loaded. Language: \"{0}\"",
                       language);
}

} // namespace game
