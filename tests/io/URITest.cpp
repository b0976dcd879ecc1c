/*
 * Tests io::URI parsing, path normalisation, resolving a reference against a base and relativizing
 * one URI against another. Each test is a table of cases traced with SCOPED_TRACE. toString must
 * give back the input text exactly, so parsing keeps every part, including empty ones.
 */
#include "io/URI.h"

#include <gtest/gtest.h>

#include <climits>

using io::URI;

// Pinned rules: an empty port gives 0, a non-numeric or above-INT_MAX port gives -1, a bracketed
// IPv6 host keeps its brackets, and a colon after a slash (as in "/a:b" or "a/b:c") starts no
// scheme.
TEST(URI, ParsesEveryPart)
{
    struct Case
    {
        const char* text;
        const char* scheme;
        const char* authority;
        const char* userInfo;
        const char* host;
        int port;
        const char* path;
        const char* query;
        const char* fragment;
        const char* schemeSpecificPart;
        bool hasScheme;
        bool opaque;
    } cases[] = {
        {"x://u@h:80/a?q#f", "x", "u@h:80", "u", "h", 80, "/a", "q", "f", "//u@h:80/a?q", true, false},
        {"x://[::1]/a", "x", "[::1]", "", "[::1]", -1, "/a", "", "", "//[::1]/a", true, false},
        {"x://[::1]:8/a", "x", "[::1]:8", "", "[::1]", 8, "/a", "", "", "//[::1]:8/a", true, false},
        {"x://h:/a", "x", "h:", "", "h", 0, "/a", "", "", "//h:/a", true, false},
        {"x://h:8x/a", "x", "h:8x", "", "h", -1, "/a", "", "", "//h:8x/a", true, false},
        {"x://h:2147483647/", "x", "h:2147483647", "", "h", INT_MAX, "/", "", "", "//h:2147483647/", true,
         false},
        {"x://h:2147483648/", "x", "h:2147483648", "", "h", -1, "/", "", "", "//h:2147483648/", true, false},
        {"x://h:99999999999999999999999/", "x", "h:99999999999999999999999", "", "h", -1, "/", "", "",
         "//h:99999999999999999999999/", true, false},
        {"x://u:p@h/a", "x", "u:p@h", "u:p", "h", -1, "/a", "", "", "//u:p@h/a", true, false},
        {"x://h?q/z", "x", "h", "", "h", -1, "", "q/z", "", "//h?q/z", true, false},
        {"a/b?x", "", "", "", "", -1, "a/b", "x", "", "a/b?x", false, false},
        {"a#f?g", "", "", "", "", -1, "a", "", "f?g", "a", false, false},
        {"C:/games/x.txt", "C", "", "", "", -1, "", "", "", "/games/x.txt", true, true},
        {"/a:b", "", "", "", "", -1, "/a:b", "", "", "/a:b", false, false},
        {"a/b:c", "", "", "", "", -1, "a/b:c", "", "", "a/b:c", false, false},
        {"vfs:/levels/x.lua", "vfs", "", "", "", -1, "", "", "", "/levels/x.lua", true, true},
        {"file:///C:/games/x.txt", "file", "", "", "", -1, "/C:/games/x.txt", "", "", "///C:/games/x.txt",
         true, false},
        {"bundle:///data/levels/", "bundle", "", "", "", -1, "/data/levels/", "", "", "///data/levels/", true,
         false},
        {"x://", "x", "", "", "", -1, "", "", "", "//", true, true},
        {"//h/p", "", "h", "", "h", -1, "/p", "", "", "//h/p", false, false},
        {":x", "", "", "", "", -1, "", "", "", "x", true, true},
        {"", "", "", "", "", -1, "", "", "", "", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        URI uri(c.text);
        EXPECT_EQ(c.text, uri.toString());
        EXPECT_EQ(c.scheme, uri.getScheme());
        EXPECT_EQ(c.authority, uri.getAuthority());
        EXPECT_EQ(c.userInfo, uri.getUserInfo());
        EXPECT_EQ(c.host, uri.getHost());
        EXPECT_EQ(c.port, uri.getPort());
        EXPECT_EQ(c.path, uri.getPath());
        EXPECT_EQ(c.query, uri.getQuery());
        EXPECT_EQ(c.fragment, uri.getFragment());
        EXPECT_EQ(c.schemeSpecificPart, uri.getSchemeSpecificPart());
        EXPECT_EQ(c.hasScheme, uri.hasScheme());
        EXPECT_EQ(c.opaque, uri.isOpaque());
    }
}

// Unlike PathName, a rooted "/../x" is left as is; empty segments collapse ("a//b/"), and opaque
// URIs, query and fragment are untouched.
TEST(URI, NormalizePathFoldsDotSegments)
{
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"x://h/a/./b/../c", "x://h/a/c"},
        {"/../x", "/../x"},
        {"a//b/", "a/b/"},
        {"a/b/../../../c", "../c"},
        {"x://h/a/b?q#f", "x://h/a/b?q#f"},
        {"vfs:/a/./b", "vfs:/a/./b"},
        {"x://h", "x://h"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, URI(c.text).normalizePath().toString());
    }
}

// A reference with its own scheme or authority replaces the base's; a relative path replaces the
// base's last segment; an opaque base ("mailto:a") gives the reference back unchanged.
TEST(URI, ResolveAgainstABase)
{
    struct Case
    {
        const char* base;
        const char* reference;
        const char* expected;
    } cases[] = {
        {"x://h/a/b", "c", "x://h/a/c"},
        {"x://h/a/b", "/d", "x://h/d"},
        {"x://h/a/b", "../c", "x://h/c"},
        {"x://h/a/b", "c?q#f", "x://h/a/c?q#f"},
        {"x://h/a/b", "//g/p", "x://g/p"},
        {"x://h/a/b", "y://z/w", "y://z/w"},
        {"mailto:a", "b", "b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
        EXPECT_EQ(c.expected, URI(c.base).resolve(URI(c.reference)).toString());
    }
}

// The base "/a/b" must match a whole segment: "/a/bc" shares the characters but not the segment,
// so the other URI comes back unchanged.
TEST(URI, RelativizeOnlyAtASegmentBoundary)
{
    struct Case
    {
        const char* base;
        const char* other;
        const char* expected;
    } cases[] = {
        {"file:///a/b", "file:///a/bc/d", "file:///a/bc/d"},
        {"file:///a/b", "file:///a/bc", "file:///a/bc"},
        {"x://h/a/b", "x://h/a/b.txt?q", "x://h/a/b.txt?q"},
        {"/a/b", "/a/bc/d", "/a/bc/d"},
        {"file:///a/b", "file:///a/b/c", "c"},
        {"file:///a/b/", "file:///a/b/c", "c"},
        {"/a/b", "/a/b/c", "c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.base) + " / " + c.other);
        EXPECT_EQ(c.expected, URI(c.base).relativize(URI(c.other)).toString());
    }
}

TEST(URI, RelativizeBelowABase)
{
    struct Case
    {
        const char* base;
        const char* other;
        const char* expected;
    } cases[] = {
        {"x://h/a/", "x://h/a/b/c?q#f", "b/c?q#f"},
        {"x://h/a", "x://h/a/b", "b"},
        {"x://h/a/", "x://g/a/b", "x://g/a/b"},
        {"x://h/a/", "y://h/a/b", "y://h/a/b"},
        {"x://h/a/", "x://h/b/c", "x://h/b/c"},
        {"x:a", "x:a/b", "x:a/b"},
        {"x://h/a", "x://h/a", ""},
        {"x://h", "x://h/a", "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.base) + " / " + c.other);
        EXPECT_EQ(c.expected, URI(c.base).relativize(URI(c.other)).toString());
    }
}
