#include "writegame/FolderRecord.h"

#include "lang/Exception.h"
#include "util/SHA1.h"

namespace writegame
{

const char* const FolderRecord::FILE_NAME = ".write_game";

void FolderRecord::add(const std::string& path, const std::string& bytes)
{
    files[path] = File{bytes.size(), util::sha1(bytes)};
}

const FolderRecord::File* FolderRecord::find(const std::string& path) const
{
    auto found = files.find(path);
    return found == files.end() ? nullptr : &found->second;
}

std::string FolderRecord::text() const
{
    std::string text =
        "# Written by write_game: the files it wrote into this folder, as SHA1 SIZE PATH.\n"
        "# A later write replaces them and keeps every other file; leave this file as it is.\n";
    for (const auto& entry : files)
        text += entry.second.sha1 + " " + std::to_string(entry.second.size) + " " + entry.first + "\n";
    return text;
}

FolderRecord FolderRecord::parse(const std::string& text, const std::string& fileName)
{
    FolderRecord record;
    size_t at = 0;
    int number = 0;
    while (at < text.size())
    {
        ++number;
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // Paths may hold blanks and '#': the path is the rest of the line.
        const size_t sizeStart = 41;
        const size_t sizeEnd = line.find(' ', sizeStart);
        const std::string sha1 = line.substr(0, 40);
        const std::string size =
            sizeEnd == std::string::npos ? "" : line.substr(sizeStart, sizeEnd - sizeStart);
        const std::string path = sizeEnd == std::string::npos ? "" : line.substr(sizeEnd + 1);
        const bool valid = line.size() > sizeStart && line[40] == ' ' &&
                           sha1.find_first_not_of("0123456789ABCDEF") == std::string::npos && !size.empty() &&
                           size.size() <= 19 && size.find_first_not_of("0123456789") == std::string::npos &&
                           !path.empty();
        if (!valid)
            throw lang::Exception(
                lang::Format("{0}:{1}: not a line SHA1 SIZE PATH of write_game's record", fileName, number));
        record.files[path] = File{std::stoull(size), sha1};
    }
    return record;
}

} // namespace writegame
