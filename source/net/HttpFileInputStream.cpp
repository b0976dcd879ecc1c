/*
 * Fetches the whole body at construction through an HttpRequest GET and serves every read, skip
 * and seek from that in-memory copy. The status code is recorded, and a failing transfer throws
 * out of the constructor, so an existing stream has finished its download.
 */
#include "net/HttpFileInputStream.h"

#include "net/HttpRequest.h"
#include "net/HttpRequestException.h"

#include <climits>
#include <curl/curl.h>

namespace net
{

HttpFileInputStream::HttpFileInputStream(const std::string& url) : url(url), statusCode(0)
{
    // The request is created for this stream and serves only this one download.
    lang::Ptr<HttpRequest> request(new HttpRequest());
    download(*request);
}

HttpFileInputStream::HttpFileInputStream(const std::string& url, HttpRequest& request) : url(url), statusCode(0)
{
    download(request);
}

HttpFileInputStream::~HttpFileInputStream() {}

void HttpFileInputStream::download(HttpRequest& request)
{
    // get throws on any transfer failure; an error status such as 404 arrives here as a normal
    // response.
    HttpRequest::Response response = request.get(url);
    // The stream counts in int.
    if (response.body.size() > static_cast<size_t>(INT_MAX))
        throw HttpRequestException(lang::Format("{0}", curl_easy_strerror(CURLE_FILESIZE_EXCEEDED)));
    body.setData(response.body.data(), static_cast<int>(response.body.size()));
    // Until here statusCode is 0, but a throw above leaves no object to read it from.
    statusCode = static_cast<int>(response.status);
}

int HttpFileInputStream::read(void* buffer, int length)
{
    return body.read(buffer, length);
}

int HttpFileInputStream::skip(int count)
{
    return body.skip(count);
}

bool HttpFileInputStream::seek(int offset, int whence)
{
    return body.seek(offset, whence);
}

int HttpFileInputStream::available()
{
    return body.available();
}

std::string HttpFileInputStream::toString() const
{
    return url;
}

} // namespace net
