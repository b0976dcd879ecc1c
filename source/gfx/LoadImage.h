#pragma once

#include <string>

namespace gfx
{

class Context;
class Image;

/// The context's image decoded from `path` in the data folder. The stream is
/// closed when the call returns, also when it throws; a missing file gives
/// the stream's io::IOException, an unreadable one the decoder's error.
/// Returns a new image (reference count 0) for the caller's lang::Ptr.
Image* loadImage(const std::string& path, Context* context);

/// loadImage from the writable data folder.
Image* loadAppDataImage(const std::string& path, Context* context);

} // namespace gfx
