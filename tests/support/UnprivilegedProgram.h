#pragma once

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace test
{

/// A program that a test run by root starts as an unprivileged user, since
/// root reads and writes through any folder's mode. That user may not enter
/// the build's folders (a clone in /root, or in a folder made by mktemp -d),
/// so it runs a copy in a folder that it can enter, beside copies of the
/// suppression files that the sanitizer options name. Run by any other
/// user, the program runs as it is.
class UnprivilegedProgram
{
public:
    static constexpr uid_t USER = 65534;

    explicit UnprivilegedProgram(const std::string& program) : path(program)
    {
        if (geteuid() != 0)
            return;
        folder.reset(new TempFolder);
        allowEntry(folder->getPath());
        path = folder->file(std::filesystem::path(program).filename().string());
        std::error_code failed;
        std::filesystem::copy_file(program, path, failed);
        EXPECT_FALSE(failed) << program << ": " << failed.message();
        allowEntry(path);
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* options = std::getenv(name))
            {
                const std::string reachable = withSuppressionsCopied(name, options);
                if (reachable != options)
                    environment.push_back(std::string(name) + "=" + reachable);
            }
    }

    UnprivilegedProgram(const UnprivilegedProgram&) = delete;
    UnprivilegedProgram& operator=(const UnprivilegedProgram&) = delete;

    /// The command that starts the program with `arguments`, as USER when
    /// the test runs as root.
    std::vector<std::string> command(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> line;
        if (folder)
        {
            line = {"/usr/bin/setpriv", "--reuid=" + std::to_string(USER), "--regid=" + std::to_string(USER),
                    "--clear-groups"};
            if (!environment.empty())
            {
                line.push_back("/usr/bin/env");
                line.insert(line.end(), environment.begin(), environment.end());
            }
        }
        line.push_back(path);
        line.insert(line.end(), arguments.begin(), arguments.end());
        return line;
    }

private:
    static void allowEntry(const std::string& name)
    {
        using std::filesystem::perms;
        std::error_code failed;
        std::filesystem::permissions(name,
                                     perms::owner_all | perms::group_read | perms::group_exec |
                                         perms::others_read | perms::others_exec,
                                     failed);
        EXPECT_FALSE(failed) << name << ": " << failed.message();
    }

    /// `options` with each "suppressions=<file>" naming a copy of the file;
    /// one that cannot be copied stays as it is. The separators are those
    /// that the sanitizers' own parser takes.
    std::string withSuppressionsCopied(const std::string& variable, std::string options)
    {
        const std::string key = "suppressions=";
        for (size_t at = 0, copies = 0; at < options.size();)
        {
            size_t end = options.find_first_of(" ,:\t\n\r", at);
            if (end == std::string::npos)
                end = options.size();
            if (options.compare(at, key.size(), key) == 0)
            {
                const size_t value = at + key.size();
                const std::string copy = folder->file(variable + "-" + std::to_string(copies++) + ".supp");
                std::error_code failed;
                std::filesystem::copy_file(options.substr(value, end - value), copy, failed);
                if (!failed)
                {
                    allowEntry(copy);
                    options.replace(value, end - value, copy);
                    end = value + copy.size();
                }
            }
            at = end + 1;
        }
        return options;
    }

    std::string path;
    std::unique_ptr<TempFolder> folder;
    /// "NAME=value" entries that point the sanitizers at the copies.
    std::vector<std::string> environment;
};

} // namespace test
