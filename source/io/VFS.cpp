// One recursive lock guards the tables. resolve and the create functions
// take it as well, although their callers already hold it, so that they are
// safe to call on their own.
#include "io/VFS.h"

#include "io/AppDataInputStream.h"
#include "io/AppDataOutputStream.h"
#include "io/BundleInputStream.h"
#include "io/FileInputStream.h"
#include "io/FileOutputStream.h"
#include "io/IOException.h"
#include "lang/Mutex.h"
#include "lang/MutexLock.h"
#include "lang/String.h"

#include <map>

namespace io
{

namespace
{

// Deep enough for any real chain of mounts; a mount that leads back to its
// own prefix would otherwise recurse without end.
const int MAX_MOUNT_DEPTH = 32;

// The registries shared by the functions below: scheme names mapped to input and output factories,
// mount prefixes mapped to targets, and a flag for the built-in schemes.
struct FileSystem
{
    lang::Mutex mutex;
    std::map<std::string, InputStreamFactory> readers;
    std::map<std::string, OutputStreamFactory> writers;
    std::map<std::string, URI> mounts;
    // The flag is set before the built-in schemes are registered. The registerInputScheme and
    // registerOutputScheme calls inside registerDefaults call registerDefaults again, and they
    // return at once instead of recursing.
    bool defaultsRegistered = false;
};

// Built on first use, so that no static initialiser of another file can
// find it unconstructed; destroyed at exit.
FileSystem& fileSystem()
{
    static FileSystem instance;
    return instance;
}

const std::string& filePathOf(const URI& uri)
{
    return uri.isOpaque() ? uri.getSchemeSpecificPart() : uri.getPath();
}

InputStream* createFileInput(const URI& uri)
{
    return new FileInputStream(filePathOf(uri));
}

InputStream* createBundleInput(const URI& uri)
{
    // Only the path is passed on, so the host, query and fragment play no part.
    return new BundleInputStream(uri.getPath());
}

InputStream* createAppDataInput(const URI& uri)
{
    return new AppDataInputStream(uri.getPath());
}

OutputStream* createFileOutput(const URI& uri)
{
    return new FileOutputStream(filePathOf(uri));
}

OutputStream* createAppDataOutput(const URI& uri)
{
    return new AppDataOutputStream(uri.getPath());
}

void registerDefaults()
{
    FileSystem& fs = fileSystem();
    lang::MutexLock lock(fs.mutex);
    if (fs.defaultsRegistered)
        return;
    fs.defaultsRegistered = true;
    registerInputScheme("file", createFileInput);
    registerInputScheme("bundle", createBundleInput);
    registerInputScheme("appdata", createAppDataInput);
    registerOutputScheme("file", createFileOutput);
    registerOutputScheme("appdata", createAppDataOutput);
}

bool needsMounts(const URI& uri)
{
    // A URI without a scheme and a "vfs" URI both go through the mounts; "vfs" is compared
    // exactly.
    return uri.getScheme().empty() || uri.getScheme() == "vfs";
}

} // namespace

lang::Ptr<InputStream> openInputStream(const URI& uri)
{
    FileSystem& fs = fileSystem();
    lang::MutexLock lock(fs.mutex);
    // The built-in schemes are entered here, before the lookup, so they exist even when nothing
    // was registered.
    registerDefaults();
    // The factory hands over a new stream, and lang::Ptr takes ownership of it at once.
    return lang::Ptr<InputStream>(createInputStream(resolve(uri)));
}

lang::Ptr<OutputStream> openOutputStream(const URI& uri)
{
    FileSystem& fs = fileSystem();
    lang::MutexLock lock(fs.mutex);
    registerDefaults();
    return lang::Ptr<OutputStream>(createOutputStream(resolve(uri)));
}

void mount(const URI& target, const std::string& prefix)
{
    FileSystem& fs = fileSystem();
    lang::MutexLock lock(fs.mutex);
    registerDefaults();
    // Prefixes are stored as given, with no change of case and no normalizing, and a later mount
    // replaces the target.
    fs.mounts[prefix] = target;
}

void registerInputScheme(const std::string& name, InputStreamFactory factory)
{
    FileSystem& fs = fileSystem();
    lang::MutexLock lock(fs.mutex);
    registerDefaults();
    fs.readers[lang::toLowerCase(name)] = factory;
}

void registerOutputScheme(const std::string& name, OutputStreamFactory factory)
{
    FileSystem& fs = fileSystem();
    lang::MutexLock lock(fs.mutex);
    registerDefaults();
    fs.writers[lang::toLowerCase(name)] = factory;
}

URI resolve(const URI& uri)
{
    FileSystem& fs = fileSystem();
    lang::MutexLock lock(fs.mutex);
    URI current = uri;
    // Each round follows one mount. The result is checked again, so a target that is itself a vfs
    // URI or has no scheme is resolved further.
    for (int depth = 0; needsMounts(current); ++depth)
    {
        // After 32 rounds the chain is taken as a cycle, and the URI text from the caller is
        // reported.
        if (depth == MAX_MOUNT_DEPTH)
            throw IOException(lang::Format("Unable to resolve vfs path \"{0}\"", uri.toString()));
        const std::string& path = current.getPath();
        // Candidates: the whole path, then each prefix ending in '/',
        // longest first.
        std::string candidate = path;
        std::map<std::string, URI>::const_iterator found = fs.mounts.end();
        // "/data/img/a.png" tries "/data/img/a.png", "/data/img/", "/data/" and "/" in turn. A
        // prefix without a trailing '/', such as "/data", matches only that exact path, and an
        // empty path finds nothing.
        while (!candidate.empty())
        {
            found = fs.mounts.find(candidate);
            if (found != fs.mounts.end())
                break;
            candidate.pop_back();
            size_t slash = candidate.rfind('/');
            if (slash == std::string::npos)
                candidate.clear();
            else
                candidate.erase(slash + 1);
        }
        if (found == fs.mounts.end())
            throw IOException(lang::Format("Unable to resolve vfs path \"{0}\"", current.toString()));
        current = URI(found->second.toString() + path.substr(candidate.size()));
    }
    return current;
}

InputStream* createInputStream(const URI& uri)
{
    FileSystem& fs = fileSystem();
    lang::MutexLock lock(fs.mutex);
    // The scheme is looked up exactly as the URI holds it, while registered names were
    // lower-cased, so "FILE:" finds no factory.
    std::map<std::string, InputStreamFactory>::const_iterator it = fs.readers.find(uri.getScheme());
    if (it == fs.readers.end())
        throw IOException(lang::Format("Unsupported read scheme: \"{0}\" while trying to open: \"{1}\"",
                                       uri.getScheme(), uri.toString()));
    // The factory runs while the lock is still held.
    return it->second(uri);
}

OutputStream* createOutputStream(const URI& uri)
{
    FileSystem& fs = fileSystem();
    lang::MutexLock lock(fs.mutex);
    std::map<std::string, OutputStreamFactory>::const_iterator it = fs.writers.find(uri.getScheme());
    if (it == fs.writers.end())
        throw IOException(lang::Format("Unsupported write scheme: \"{0}\" while trying to open: \"{1}\"",
                                       uri.getScheme(), uri.toString()));
    return it->second(uri);
}

} // namespace io
