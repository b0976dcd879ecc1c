/*
 * Splits URI text into scheme, authority (user info, host, port), path, query and fragment once,
 * at construction, and later builds new URIs from those parts. Each text constructor runs parse,
 * which fills the fields in order: first the scheme, then the query and fragment, then either the
 * authority and path after "//", an opaque scheme-specific part, or a bare path. parse calls
 * parseAuthority only after it has set authority. normalizePath, resolve and relativize never
 * change the object; each one builds a string and parses it into a fresh URI.
 */
#include "io/URI.h"

#include "lang/String.h"

#include <climits>
#include <vector>

namespace io
{

URI::URI() : port(-1), schemePresent(false), opaque(false) {}

URI::URI(const std::string& text) : text(text), port(-1), schemePresent(false), opaque(false)
{
    parse();
}

// A null pointer is taken as empty text.
URI::URI(const char* text) : text(text ? text : ""), port(-1), schemePresent(false), opaque(false)
{
    parse();
}

void URI::parse()
{
    // Empty text leaves every part empty and the port at -1.
    if (text.empty())
        return;
    const size_t npos = std::string::npos;

    size_t start = 0;
    size_t colon = text.find_first_of(":/");
    if (colon != npos && text[colon] == ':')
    {
        scheme = text.substr(0, colon);
        schemePresent = true;
        start = colon + 1;
    }

    // The first '#' or '?' decides: in "x#a?b" the '#' comes first, so the fragment is "a?b" and
    // the query stays empty.
    size_t a = text.find_first_of("#?", start);
    size_t h = npos;
    if (a != npos && text[a] == '?')
    {
        h = text.find('#', a + 1);
        // For "x?q#f", a is 1 and h is 3, so the query is substr(2, 1), which is "q".
        query = text.substr(a + 1, h == npos ? npos : h - a - 1);
    }
    else if (a != npos)
    {
        h = a;
    }
    if (h != npos)
        fragment = text.substr(h + 1);
    // The query stays inside the scheme-specific part and only the fragment is cut off:
    // "mailto:a@b?s#f" gives "a@b?s".
    schemeSpecificPart = text.substr(start, h == npos ? npos : h - start);

    size_t end = a == npos ? text.size() : a;
    if (text.size() > start + 2 && text.compare(start, 2, "//") == 0)
    {
        // The authority ends where the path, the query or the fragment
        // begins, so a '/' inside a query is not taken for the path.
        size_t s = text.find('/', start + 2);
        if (s != npos && s > end)
            s = npos;
        size_t authorityEnd = s == npos ? end : s;
        authority = text.substr(start + 2, authorityEnd < start + 2 ? 0 : authorityEnd - start - 2);
        parseAuthority();
        if (s != npos)
            path = text.substr(s, end - s);
    }
    else if (schemePresent)
    {
        // Path, authority and host stay empty here, and only schemeSpecificPart holds the rest, as
        // in "mailto:a@b".
        opaque = true;
    }
    else
    {
        path = text.substr(start, end - start);
    }
}

void URI::parseAuthority()
{
    const size_t npos = std::string::npos;
    // The first '@' ends the user info: "u:p@h:80" gives the user info "u:p", and then the port is
    // split off "h:80".
    size_t at = authority.find('@');
    size_t hostStart = 0;
    if (at != npos)
    {
        userInfo = authority.substr(0, at);
        hostStart = at + 1;
    }
    // Only a ':' after the last bracket or '@' separates a port, so an IPv6
    // address keeps its colons.
    size_t separator = authority.find_last_of(":/?#[]@");
    // For "u:p@h" the last of these characters is the '@', so there is no port and the host is
    // "h". "[::1]" ends in ']' and so has no port, while "[::1]:8" has port 8.
    if (separator != npos && (authority[separator] != ':' || separator < hostStart))
        separator = npos;
    host = authority.substr(hostStart, separator == npos ? npos : separator - hostStart);
    if (separator == npos)
        return;
    // The digits are summed in a long long, and parsing stops as soon as the value passes INT_MAX,
    // so it cannot overflow. A non-digit or an oversized value leaves the port at -1 with the host
    // already set. An empty port, as in "h:", gives 0.
    long long value = 0;
    for (size_t i = separator + 1; i < authority.size(); ++i)
    {
        char c = authority[i];
        if (c < '0' || c > '9')
            return;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return;
    }
    port = static_cast<int>(value);
}

URI URI::normalizePath() const
{
    std::vector<std::string> segments = lang::split(path, "/");
    std::vector<std::string> kept;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const std::string& segment = segments[i];
        if (segment == ".")
            continue;
        if (segment == "..")
        {
            // ".." drops the last kept segment unless that segment is "..", or is empty and so
            // marks the root; then ".." is kept. "/a/./b/../c" becomes "/a/c", and "/.." stays
            // "/..".
            if (!kept.empty() && kept.back() != ".." && !kept.back().empty())
                kept.pop_back();
            else
                kept.push_back(segment);
        }
        else if (segment.empty())
        {
            // An empty segment is kept only at the start or the end, which keeps a leading or
            // trailing '/'; empty segments between two slashes are dropped.
            if (i == 0 || i + 1 == segments.size())
                kept.push_back(segment);
        }
        else
        {
            kept.push_back(segment);
        }
    }

    std::string result;
    if (schemePresent)
        result += scheme + ":";
    if (opaque)
        result += schemeSpecificPart;
    if (!authority.empty() || (schemePresent && !opaque))
        result += "//" + authority;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (i > 0)
            result += '/';
        result += kept[i];
    }
    if (!query.empty())
        result += "?" + query;
    if (!fragment.empty())
        result += "#" + fragment;
    // The new text is parsed again, so every field matches it.
    return URI(result);
}

URI URI::resolve(const URI& reference) const
{
    // A reference with its own scheme is taken whole, and an opaque base has no path to resolve
    // against.
    if (reference.schemePresent || opaque)
        return reference;
    std::string result = scheme + "://";
    if (reference.authority.empty())
    {
        result += authority;
        if (!reference.path.empty() && reference.path[0] == '/')
        {
            result += reference.path;
        }
        else
        {
            // A relative reference replaces the last segment of the base: base "/a/b" and
            // reference "c" give "/a/c". A base path without '/' is kept whole in front of the
            // '/'.
            size_t slash = path.rfind('/');
            result += slash == std::string::npos ? path : path.substr(0, slash);
            result += "/" + reference.path;
        }
    }
    else
    {
        // A reference with an authority keeps only its own path, and the base path is dropped.
        result += reference.authority + reference.path;
    }
    if (!reference.query.empty())
        result += "?" + reference.query;
    if (!reference.fragment.empty())
        result += "#" + reference.fragment;
    // Base "/a/b" with "../c" joins to "/a/../c", which normalizes to "/c".
    return URI(result).normalizePath();
}

URI URI::relativize(const URI& other) const
{
    // Scheme and authority must match exactly, and the base path must be a leading substring of
    // the other path.
    if (opaque || other.opaque || scheme != other.scheme || authority != other.authority ||
        other.path.compare(0, path.size(), path) != 0)
        return other;
    // "/a/b" is no base of "/a/bc": the base must end at a whole segment.
    bool boundary = (!path.empty() && path.back() == '/') || other.path.size() == path.size() ||
                    other.path[path.size()] == '/';
    if (!boundary)
        return other;
    // Base "/a" and "/a/b/c?q" leave "/b/c"; with its '/' removed this becomes "b/c?q". Equal
    // paths leave empty text.
    std::string result = other.path.substr(path.size());
    if (!result.empty() && result[0] == '/')
        result.erase(0, 1);
    if (!other.query.empty())
        result += "?" + other.query;
    if (!other.fragment.empty())
        result += "#" + other.fragment;
    // The scheme and authority are left out, so the result is a relative URI.
    return URI(result);
}

} // namespace io
