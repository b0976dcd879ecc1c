#pragma once

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "io/URI.h"

#include <string>

namespace io
{

/// Builds a new stream for a resolved URI; the caller takes ownership.
typedef InputStream* (*InputStreamFactory)(const URI& uri);
typedef OutputStream* (*OutputStreamFactory)(const URI& uri);

/// Opens the stream that the URI names: a URI without a scheme, with an
/// empty one or with "vfs" is resolved through the mounts first. The
/// schemes "file", "bundle" and "appdata" are always known. Throws
/// io::IOException.
lang::Ptr<InputStream> openInputStream(const URI& uri);
lang::Ptr<OutputStream> openOutputStream(const URI& uri);

/// Maps the path prefix onto `target`, replacing an earlier mount of it.
void mount(const URI& target, const std::string& prefix);

/// Enters a factory under the lower-cased scheme name, replacing an earlier one.
void registerInputScheme(const std::string& name, InputStreamFactory factory);
void registerOutputScheme(const std::string& name, OutputStreamFactory factory);

/// The URI after following the mounts: the longest mounted prefix of the
/// path that is the whole path or ends in '/' wins. Throws io::IOException
/// when nothing matches or the mounts lead in a circle.
URI resolve(const URI& uri);
/// The stream of the resolved URI's factory (scheme looked up exactly).
InputStream* createInputStream(const URI& uri);
OutputStream* createOutputStream(const URI& uri);

} // namespace io
