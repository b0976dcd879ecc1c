#pragma once

#include "writegame/FolderRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace writegame
{

/// Copies a source file into the game folder as it is, a piece at a time,
/// hashing each piece as it is written: memory stays the same whatever the
/// file's size, the hash is that of the bytes written even when the source
/// changes meanwhile, and a write can stop between pieces.
class FileCopy
{
public:
    /// The bytes copied at a time.
    static const size_t PIECE_BYTES;

    /// The size of the regular file at `path`, links followed, once it
    /// opened for reading (SourceFile), calling `betweenTries` while a lease
    /// keeps it shut. Throws lang::Exception naming it when it is anything
    /// else or cannot be opened, or what `betweenTries` throws.
    static uint64_t look(const std::string& path, const std::function<void()>& betweenTries);

    /// Copies the regular file `from` to the new file `to`, calling
    /// `betweenPieces` before every piece and while a lease keeps `from`
    /// shut; the size and SHA-1 of what it wrote. Throws lang::Exception
    /// naming the file at fault, or what `betweenPieces` throws; `to` is
    /// then left for the caller to remove.
    static FolderRecord::File copy(const std::string& from, const std::string& to,
                                   const std::function<void()>& betweenPieces);
};

} // namespace writegame
