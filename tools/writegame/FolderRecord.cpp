/*
 * Keeps the record of the files write_game wrote into a game folder: each path with its size and
 * SHA-1, in a map sorted by path. text() and parse() turn the record into, and back from, "SHA1
 * SIZE PATH" lines below a comment head. folders() gives the folders those paths lie in.
 */
#include "writegame/FolderRecord.h"

#include "writegame/SourceText.h"

#include "lang/Exception.h"
#include "util/SHA1.h"

namespace writegame
{

const char* const FolderRecord::FILE_NAME = ".write_game";
const size_t FolderRecord::MAX_BYTES = size_t(16) << 20;

void FolderRecord::add(const std::string& path, const std::string& bytes)
{
    // Adding a path again replaces its entry.
    files[path] = File{bytes.size(), util::sha1(bytes)};
}

void FolderRecord::add(const std::string& path, uint64_t size, const std::string& sha1)
{
    files[path] = File{size, sha1};
}

const FolderRecord::File* FolderRecord::find(const std::string& path) const
{
    auto found = files.find(path);
    return found == files.end() ? nullptr : &found->second;
}

namespace
{

const char* const HEAD =
    "# Written by write_game: the files it wrote into this folder, as SHA1 SIZE PATH.\n"
    "# A later write replaces them and keeps every other file; leave this file as it is.\n";

} // namespace

std::string FolderRecord::text() const
{
    std::string text = HEAD;
    for (const auto& entry : files)
        text += entry.second.sha1 + " " + std::to_string(entry.second.size) + " " + entry.first + "\n";
    return text;
}

FolderRecord FolderRecord::parse(const std::string& text, const std::string& fileName)
{
    FolderRecord record;
    // Paths may hold blanks and '#': the path is the rest of the line.
    SourceText source(text, fileName, SourceText::Comments::WHOLE_LINES);
    std::string line;
    while (source.nextLine(line))
    {
        if (line.empty())
            continue;
        // The hash fills columns 0 to 39 and a blank follows. The size runs to the next blank and
        // the path is the rest of the line. "<40 digits> 12 dir/a b.txt" gives size "12" and path
        // "dir/a b.txt".
        const size_t sizeStart = 41;
        const size_t sizeEnd = line.find(' ', sizeStart);
        const std::string sha1 = line.substr(0, 40);
        const std::string size =
            sizeEnd == std::string::npos ? "" : line.substr(sizeStart, sizeEnd - sizeStart);
        const std::string path = sizeEnd == std::string::npos ? "" : line.substr(sizeEnd + 1);
        // At most 19 digits keep the size below 2^64, so stoull cannot overflow.
        const bool valid = line.size() > sizeStart && line[40] == ' ' &&
                           sha1.find_first_not_of("0123456789ABCDEF") == std::string::npos && !size.empty() &&
                           size.size() <= 19 && size.find_first_not_of("0123456789") == std::string::npos &&
                           !path.empty();
        if (!valid)
            source.fail("not a line SHA1 SIZE PATH of write_game's record");
        // A repeated path keeps its last line.
        record.files[path] = File{std::stoull(size), sha1};
    }
    return record;
}

std::set<std::string> FolderRecord::folders() const
{
    std::set<std::string> folders;
    // Every prefix before a '/' is a folder: "a/b/c.txt" gives "a" and "a/b".
    for (const auto& entry : files)
        for (size_t slash = entry.first.find('/'); slash != std::string::npos;
             slash = entry.first.find('/', slash + 1))
            folders.insert(entry.first.substr(0, slash));
    return folders;
}

} // namespace writegame
