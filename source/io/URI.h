#pragma once

#include <string>

namespace io
{

/// A parsed URI. Every part is a plain substring of the text: nothing is
/// decoded and nothing changes case.
class URI
{
public:
    URI();
    URI(const std::string& text);
    URI(const char* text);

    /// The whole URI exactly as given.
    const std::string& toString() const { return text; }
    const std::string& getScheme() const { return scheme; }
    /// The text after "//" up to the path, query or fragment.
    const std::string& getAuthority() const { return authority; }
    const std::string& getUserInfo() const { return userInfo; }
    const std::string& getHost() const { return host; }
    /// -1 when absent or not a number that fits an int.
    int getPort() const { return port; }
    const std::string& getPath() const { return path; }
    const std::string& getQuery() const { return query; }
    const std::string& getFragment() const { return fragment; }
    /// Everything after the scheme's ':' up to the fragment.
    const std::string& getSchemeSpecificPart() const { return schemeSpecificPart; }
    bool hasScheme() const { return schemePresent; }
    /// A scheme that is not followed by "//".
    bool isOpaque() const { return opaque; }

    /// `reference` resolved against this URI as its base.
    URI resolve(const URI& reference) const;
    /// `other` relative to this URI, or `other` itself when it is not below it.
    URI relativize(const URI& other) const;
    /// This URI with "." and ".." segments of its path folded.
    URI normalizePath() const;

private:
    void parse();
    void parseAuthority();

    std::string text;
    std::string scheme;
    std::string authority;
    std::string userInfo;
    std::string host;
    int port;
    std::string path;
    std::string query;
    std::string fragment;
    std::string schemeSpecificPart;
    bool schemePresent;
    bool opaque;
};

} // namespace io
