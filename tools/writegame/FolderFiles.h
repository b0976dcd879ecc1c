#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace writegame
{

/// The file steps of a write: files read whole or bounded, written,
/// hashed and compared, folders removed. Faults throw lang::Exception
/// naming the file.
class FolderFiles
{
public:
    /// The way out, besides giving write_game the permission, for a folder
    /// of the game folder or of the sources that it may not look through.
    static const char* const OUT_OF_GAME_FOLDER;
    static const char* const OUT_OF_SOURCES;

    /// Throws lang::Exception with `message`.
    [[noreturn]] static void fail(const std::string& message);

    /// Whether `error` says the caller may not make or change an entry there.
    static bool denied(const std::error_code& error);

    /// Refuses the write for want of write permission in `folder`, beside
    /// whose entries the game folder `game` is written.
    [[noreturn]] static void failWithoutWritePermission(const std::filesystem::path& folder,
                                                        const std::string& game,
                                                        const std::error_code& error);

    /// The source file at `path`, links followed, refused unread when it
    /// holds more than `maxBytes`; `what` says what it may be in faults. A
    /// lease on it is waited for, and a stop taken meanwhile (SourceFile).
    static std::string readSource(const std::filesystem::path& path, size_t maxBytes,
                                  const std::string& what);

    /// The regular file at `path`, no link followed, of at most `maxBytes`;
    /// `what` says what it is in faults.
    static std::string readBounded(const std::filesystem::path& path, size_t maxBytes,
                                   const std::string& what);

    static void write(const std::filesystem::path& path, const std::string& bytes);

    /// The SHA-1 of the file at `path`, read in pieces, between which a write stops.
    static std::string sha1Of(const std::filesystem::path& path);

    /// Whether the regular files `a` and `b` hold the same bytes.
    static bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b);

    /// Removes `folder` and everything in it; folders without write
    /// permission get it first, as the write took them along. False when
    /// something stays.
    static bool removeWhole(const std::filesystem::path& folder);

    /// A look through `folder` and every folder below it; one that cannot
    /// be read, or entered to look at what it holds, is refused, named,
    /// with the permission it needs, or `otherwise` ("move it out of ...").
    static std::filesystem::recursive_directory_iterator
    lookThrough(const std::filesystem::path& folder, std::filesystem::directory_options options,
                const std::string& otherwise);
    /// Moves `it` of lookThrough() to the next entry, refusing as it does.
    static void next(std::filesystem::recursive_directory_iterator& it, const std::string& otherwise);
    /// The status of `entry`, a link followed when `follow`. The folder
    /// holding it is refused as lookThrough() refuses when it cannot be
    /// entered; `error` tells any other fault.
    static std::filesystem::file_status statusOf(const std::filesystem::directory_entry& entry, bool follow,
                                                 std::error_code& error, const std::string& otherwise);
    /// Refuses the write for `folder`, which could not be looked through
    /// for `error`: it cannot be read, or the folder holding it entered.
    [[noreturn]] static void failToLookThrough(const std::filesystem::path& folder,
                                               const std::error_code& error, const std::string& otherwise);

    /// Whether `inner` is `outer` or lies below it.
    static bool within(const std::filesystem::path& inner, const std::filesystem::path& outer);
};

} // namespace writegame
