#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace writegame
{

/// The files that a write puts in the game folder, each read and checked
/// from the sources before anything is written:
///   *.lua             scripts and levels, compiled to find faults, then
///                     encrypted with the script key
///   <sheet>.frames    the frames of <sheet>.png beside it -> <sheet>.dat
///   anything else     copied as it is; opened now, read when written
/// and the effect files in <shaderPath>/gl. Every name stays inside the
/// game folder and is taken once.
class GameOutputs
{
public:
    /// The most bytes of a source read whole, each kind: a script, a frame
    /// list and the image beside it.
    static const size_t MAX_SCRIPT_BYTES;
    static const size_t MAX_FRAMES_BYTES;
    static const size_t MAX_IMAGE_BYTES;

    /// A file of the game folder: made here, or copied as it is from a source.
    struct Output
    {
        /// Relative to the game folder, '/'-separated.
        std::string name;
        std::string bytes;
        /// The source copied into it, read only when it is written; empty
        /// when `bytes` are the file's.
        std::string copiedFrom;
        /// The size of `copiedFrom` when it was looked at.
        uint64_t size = 0;
    };

    /// Adds the files made from the sources in the canonical folder `root`,
    /// but for its settings file `settings` and its key file. Throws
    /// lang::Exception naming the file at fault.
    void addSources(const std::string& root, const std::string& settings, const std::string& scriptKey);

    /// Adds the effect files of `folder`.
    void addEffects(const std::string& folder, const std::string& shaderPath);

    /// Adds the file at `target` (relative to the game folder); `from`
    /// names its source in faults.
    void add(const std::string& target, std::string bytes, const std::string& from);

    const std::vector<Output>& list() const { return outputs; }

    /// Whether a file is written at `name`.
    bool holds(const std::string& name) const { return names.count(name) != 0; }

    /// Whether a file is written below the folder `folder` (relative to the
    /// game folder); "" and "." name the game folder itself.
    bool holdsFolder(const std::string& folder) const { return holdsFolder(names, folder); }
    /// Whether one of the files `files` (relative to the game folder) lies
    /// below the folder `folder`, as holdsFolder() tells.
    static bool holdsFolder(const std::set<std::string>& files, const std::string& folder);

private:
    /// Adds the file at `target` copied as it is from the source file
    /// `file`, which is looked at now and read when it is written.
    void addCopy(const std::string& target, const std::string& file);

    /// The name of `target` in the game folder, checked and taken.
    std::string take(const std::string& target, const std::string& from);

    std::vector<Output> outputs;
    std::set<std::string> names;
};

} // namespace writegame
