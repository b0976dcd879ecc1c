#pragma once

#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"

#include <string>

namespace net
{

class HttpRequest;

/// Downloads a URL at construction and reads the body from memory. The
/// status is not evaluated: the body of an error response reads like any
/// other. Every failure of the request passes out of the constructor.
class HttpFileInputStream : public io::InputStream
{
public:
    explicit HttpFileInputStream(const std::string& url);
    /// Through the caller's request: its headers, cookies and time-outs
    /// apply, and it stays the caller's.
    HttpFileInputStream(const std::string& url, HttpRequest& request);
    ~HttpFileInputStream() override;

    int read(void* buffer, int length) override;
    int skip(int count) override;
    bool seek(int offset, int whence) override;
    int available() override;
    /// The URL.
    std::string toString() const override;

    int getStatusCode() const { return statusCode; }

private:
    io::ByteArrayInputStream body;
    std::string url;
    int statusCode;

    void download(HttpRequest& request);
};

} // namespace net
