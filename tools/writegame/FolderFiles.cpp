/*
 * Carries out the file steps of a write so that each fault throws lang::Exception naming the path
 * and, for folders, the permission needed or the `otherwise` way out. Reads are bounded:
 * readSource goes through SourceFile and readBounded through io::readRegularFile. Long reads,
 * hashes and comparisons call WriteStop::check between 64 KiB pieces. lookThrough(), next() and
 * statusOf() serve one recursive walk together. Each turns an iterator or status error into
 * failToLookThrough(), which tells a folder that cannot be read apart from one whose parent cannot
 * be entered.
 */
#include "writegame/FolderFiles.h"

#include "writegame/SourceFile.h"
#include "writegame/WriteStop.h"

#include "io/FileSystem.h"
#include "lang/Exception.h"
#include "util/SHA1.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace writegame
{

const char* const FolderFiles::OUT_OF_GAME_FOLDER = "move it out of the game folder";
const char* const FolderFiles::OUT_OF_SOURCES = "move it out of the sources";

void FolderFiles::fail(const std::string& message)
{
    // The message goes in as an argument of the format, not as the format itself.
    throw lang::Exception(lang::Format("{0}", message));
}

bool FolderFiles::denied(const std::error_code& error)
{
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
           error == std::errc::read_only_file_system;
}

void FolderFiles::failWithoutWritePermission(const fs::path& folder, const std::string& game,
                                             const std::error_code& error)
{
    // The name of a temporary or a lock file means nothing to the user; the
    // folder that needs the permission does.
    fail(folder.string() +
         ": write_game needs write permission in this folder, where it writes the new game "
         "folder beside " +
         game + " (" + error.message() + ")");
}

std::string FolderFiles::readSource(const fs::path& path, size_t maxBytes, const std::string& what)
{
    SourceFile in(path.string(), WriteStop::check);
    auto tooLarge = [&]
    { fail(path.string() + ": larger than " + what + " may be (" + std::to_string(maxBytes) + " bytes)"); };
    // The size at opening is checked first, so a file that is already too large is refused before
    // any byte is read.
    if (in.size() > maxBytes)
        tooLarge();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(in.size()));
    std::vector<char> piece(size_t(1) << 16);
    // One byte past the bound at most: a file that grew since it was opened.
    while (true)
    {
        WriteStop::check();
        // At the top of the loop bytes.size() is at most maxBytes, so the bound never underflows
        // and at least one byte is asked for. With maxBytes 100 and a file grown to 150, 101 bytes
        // come in and the check below refuses the file.
        const size_t count = in.read(piece.data(), std::min(piece.size(), maxBytes + 1 - bytes.size()));
        if (count == 0)
            return bytes;
        bytes.append(piece.data(), count);
        if (bytes.size() > maxBytes)
            tooLarge();
    }
}

std::string FolderFiles::readBounded(const fs::path& path, size_t maxBytes, const std::string& what)
{
    std::string bytes;
    if (io::readRegularFile(path.string(), maxBytes, bytes))
        return bytes;
    const int error = errno;
    if (error == EFBIG)
        fail(path.string() + ": larger than " + what + " is (" + std::to_string(maxBytes) + " bytes)");
    // ELOOP and EINVAL are both reported as a path that is not a regular file.
    if (error == ELOOP || error == EINVAL)
        fail(path.string() + ": not a regular file, as " + what + " is");
    fail(path.string() + ": cannot be read (" + std::strerror(error) + ")");
}

void FolderFiles::write(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a failure in that last write also shows in the check
    // below.
    out.close();
    if (!out)
        fail(path.string() + ": cannot be written (" + std::strerror(errno) + ")");
}

std::string FolderFiles::sha1Of(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    util::SHA1 hash;
    std::vector<char> buffer(size_t(1) << 16);
    while (in)
    {
        WriteStop::check();
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hash.add(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    // The loop stops at the first short read, after hashing its gcount bytes. Stopping with bad()
    // or without eof is a read fault.
    if (in.bad() || !in.eof())
        fail(path.string() + ": cannot be read (" + std::strerror(errno) + ")");
    return hash.finish();
}

bool FolderFiles::sameBytes(const fs::path& a, const fs::path& b)
{
    // file_size throws filesystem_error when a size cannot be taken. Equal sizes are needed before
    // any byte is compared.
    if (fs::file_size(a) != fs::file_size(b))
        return false;
    std::ifstream inA(a, std::ios::binary);
    std::ifstream inB(b, std::ios::binary);
    std::vector<char> bufferA(size_t(1) << 16);
    std::vector<char> bufferB(bufferA.size());
    while (inA && inB)
    {
        WriteStop::check();
        inA.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        inB.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        if (inA.gcount() != inB.gcount() ||
            !std::equal(bufferA.begin(), bufferA.begin() + inA.gcount(), bufferB.begin()))
            return false;
    }
    if (inA.bad() || inB.bad())
        fail(a.string() + ": cannot be read (" + std::strerror(errno) + ")");
    return inA.eof() && inB.eof();
}

bool FolderFiles::removeWhole(const fs::path& folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error)
        return true;
    // No link is followed, the top one neither: it goes as a link, and
    // what it leads to keeps its mode.
    std::vector<fs::path> pending;
    if (fs::is_directory(fs::symlink_status(folder, error)))
        pending.push_back(folder);
    while (!pending.empty())
    {
        const fs::path next = pending.back();
        pending.pop_back();
        std::error_code denied;
        // Owner read, write and search are added before the listing, so that the listing and the
        // final remove_all may get in. A failure here is ignored: the last remove_all tells
        // whether anything stays.
        fs::permissions(next, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                        denied);
        for (fs::directory_iterator it(next, error); !error && it != fs::directory_iterator();
             it.increment(error))
            if (fs::is_directory(it->symlink_status(error)))
                pending.push_back(it->path());
        error.clear();
    }
    fs::remove_all(folder, error);
    return !error;
}

fs::recursive_directory_iterator
FolderFiles::lookThrough(const fs::path& folder, fs::directory_options options, const std::string& otherwise)
{
    std::error_code error;
    fs::recursive_directory_iterator it(folder, options, error);
    if (error)
        failToLookThrough(folder, error, otherwise);
    return it;
}

void FolderFiles::next(fs::recursive_directory_iterator& it, const std::string& otherwise)
{
    // A failed step leaves the iterator at its end: the folder at fault is
    // the entry it was to enter, else the one that holds that entry.
    const fs::path at = it->path();
    // The status is taken as the iterator itself would take it, so a link to a folder counts as
    // entered only when the options follow links.
    const bool follow =
        (it.options() & fs::directory_options::follow_directory_symlink) != fs::directory_options::none;
    std::error_code unknown;
    const bool entering = it.recursion_pending() &&
                          fs::is_directory(follow ? it->status(unknown) : it->symlink_status(unknown));
    std::error_code error;
    it.increment(error);
    // For example, stepping from a folder g/a that cannot be read fails while entering it, and g/a
    // is named. A listing fault while at the file g/a/x names g/a, its parent. A permission fault
    // on the entry's own status also names the entry.
    if (error)
        failToLookThrough(entering || unknown == std::errc::permission_denied ? at : at.parent_path(), error,
                          otherwise);
}

fs::file_status FolderFiles::statusOf(const fs::directory_entry& entry, bool follow, std::error_code& error,
                                      const std::string& otherwise)
{
    const fs::file_status own = entry.symlink_status(error);
    // Only a folder that cannot be entered hides what its entries are.
    if (error == std::errc::permission_denied)
        failToLookThrough(entry.path(), error, otherwise);
    // Other errors go back to the caller. Without `follow`, or for an entry that is no link, its
    // own status is the answer.
    if (error || !follow || !fs::is_symlink(own))
        return own;
    return entry.status(error);
}

void FolderFiles::failToLookThrough(const fs::path& folder, const std::error_code& error,
                                    const std::string& otherwise)
{
    // A folder that may be read but not entered lists its names, and then
    // neither they nor what lies below them can be looked at.
    std::error_code unknown;
    const fs::file_status own = fs::symlink_status(folder, unknown);
    // A status that cannot be taken for want of permission means the folder holding `folder`
    // cannot be searched, so that folder is named instead.
    if (!fs::exists(own) && unknown == std::errc::permission_denied)
        fail(folder.parent_path().string() + ": cannot be entered (" + unknown.message() +
             "); give write_game search (enter) permission there, or " + otherwise);
    fail(folder.string() + ": cannot be looked through (" + error.message() +
         "); give write_game read permission there, or " + otherwise);
}

bool FolderFiles::within(const fs::path& inner, const fs::path& outer)
{
    auto o = outer.begin();
    auto i = inner.begin();
    // Paths are compared element by element. A trailing empty element of `outer`, from a final
    // '/', ends the loop, so within("a/b/c", "a/b/") is true. within("a/bc", "a/b") is false
    // because "bc" is not "b".
    for (; o != outer.end() && !o->empty(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    return true;
}

} // namespace writegame
