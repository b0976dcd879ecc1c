// libFuzzer target for the path-name readers: io::URI parsing, normalising,
// resolving and relativising, io::PathName splitting and joining, the file
// format lookup, the mount resolution and the resolution of script names
// inside their folder. The input is the text; a line break splits it into a
// base and a relative part. Only io::resolve of the virtual file system
// runs, so no input ever opens, reads or writes a file.

#include "io/DataFolders.h"
#include "io/FileFormat.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "io/URI.h"
#include "io/VFS.h"
#include "lang/Exception.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool isPartOf(const std::string& part, const std::string& text)
{
    return part.empty() || text.find(part) != std::string::npos;
}

void checkParts(const io::URI& uri)
{
    const std::string& text = uri.toString();
    check(isPartOf(uri.getScheme(), text));
    check(isPartOf(uri.getAuthority(), text));
    check(isPartOf(uri.getUserInfo(), uri.getAuthority()));
    check(isPartOf(uri.getHost(), uri.getAuthority()));
    check(isPartOf(uri.getPath(), text));
    check(isPartOf(uri.getQuery(), text));
    check(isPartOf(uri.getFragment(), text));
    check(isPartOf(uri.getSchemeSpecificPart(), text));
    check(uri.getPort() >= -1);
    check(!uri.isOpaque() || uri.hasScheme());
}

void exerciseUri(const io::URI& uri, const io::URI& other)
{
    checkParts(uri);
    checkParts(uri.normalizePath());
    checkParts(uri.resolve(other));
    checkParts(other.resolve(uri));
    checkParts(uri.relativize(other));
    checkParts(io::URI("file:///srv/game/").resolve(uri));
    try
    {
        checkParts(io::resolve(uri));
    }
    catch (const io::IOException&)
    {
        // Nothing mounted for it, or a circle of mounts.
    }
}

void exercisePath(const char* base, const char* relative)
{
    try
    {
        io::PathName path = relative ? io::PathName(base, relative) : io::PathName(base);
        const std::string full = path.toString();
        // An absolute path stays absolute, whatever its dot-dots.
        const char* start = relative && base[0] == 0 ? relative : base;
        if (start[0] == '/' || start[0] == '\\')
            check(!full.empty() && full[0] == '/');
        check(std::string(path.getDrive()) + path.getDirectory() + path.getFileName() == full);
        io::PathName parent = path.getParent();
        check(parent.toString().size() <= full.size());
        io::PathName copy(path);
        check(copy.toString() == full);
        (void)io::getFileFormat(full);
    }
    catch (const io::IOException&)
    {
        // Longer than the path buffer.
    }
}

bool resolves(const std::string& name, std::string& inside)
{
    try
    {
        inside = io::resolveInFolder("fuzz", name);
        return true;
    }
    catch (const lang::Exception& e)
    {
        // The refusal shows the whole name: no byte of it ends the message.
        static const std::string end = "\" is not a name inside its folder";
        const std::string message = e.what();
        check(message.compare(0, 7, "fuzz: \"") == 0 && message.size() >= 7 + end.size() &&
              message.compare(message.size() - end.size(), end.size(), end) == 0);
        return false;
    }
}

/// A name that resolves lies inside its folder: no root, drive, backslash
/// or empty, "." or ".." segment, and joined to a folder it keeps that
/// folder in front. A name with a zero byte anywhere never resolves. The
/// folder is the root: a leading '/' or '\' changes nothing.
void exerciseFolderName(const std::string& name)
{
    std::string inside;
    const bool accepted = resolves(name, inside);
    for (const char* root : {"/", "\\"})
    {
        std::string rooted;
        check(resolves(root + name, rooted) == accepted);
        check(rooted == inside);
    }
    if (!accepted)
        return;
    check(name.find('\0') == std::string::npos && inside.find('\\') == std::string::npos);
    const std::string framed = "/" + inside + "/";
    check(inside.empty() ||
          (framed.find("//") == std::string::npos && framed.find("/./") == std::string::npos &&
           framed.find("/../") == std::string::npos));
    const size_t first = inside.find('/');
    const std::string head = inside.substr(0, first);
    check(!(head.size() == 2 && head[1] == ':' && std::isalpha(static_cast<unsigned char>(head[0]))));
    try
    {
        const std::string joined = io::PathName("/srv/game", inside).toString();
        check(joined.compare(0, 10, "/srv/game/") == 0);
        check((joined + "/").find("/../") == std::string::npos);
    }
    catch (const io::IOException&)
    {
        // Longer than the path buffer.
    }
}

void mountOnce()
{
    static bool mounted = false;
    if (mounted)
        return;
    mounted = true;
    io::mount(io::URI("bundle:///data/levels/"), "/levels/");
    io::mount(io::URI("appdata:///saves/"), "/saves/");
    io::mount(io::URI("vfs:///levels/e1/"), "/first/");
    io::mount(io::URI("/levels/x.lua"), "/x");
    // A mount that leads back to its own prefix.
    io::mount(io::URI("vfs:///loop/again/"), "/loop/");
    io::setAppDataPath("/home/player/.local/share/maker/game");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mountOnce();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\n');
    const std::string first = text.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : text.substr(split + 1);

    exerciseUri(io::URI(text), io::URI(second));
    exerciseUri(io::URI(first), io::URI(second));

    // Texts with zero bytes end at the first one, as C strings do.
    exercisePath(text.c_str(), nullptr);
    exercisePath(first.c_str(), second.c_str());
    exerciseFolderName(text);
    exerciseFolderName(first);
    try
    {
        const std::string saved = io::makeAppDataFilePath(first);
        check(!saved.empty() && saved[0] == '/');
    }
    catch (const io::IOException&)
    {
    }
    return 0;
}
