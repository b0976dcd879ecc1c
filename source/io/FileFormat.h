#pragma once

#include <string>

namespace io
{

/// File kinds named by file-name extension. The readers dispatch on these
/// ids and the image writer names its output kinds by them.
enum FileFormat
{
    UNKNOWN = 0,
    BMP = 1,
    TGA = 2,
    JPG = 3,
    DDS = 4,
    PSD = 5,
    PNG = 6,
    PCX = 7,
    PNM = 8,
    GIF = 9,
    TIF = 10,
    PVR = 11,
    WAV = 12,
    MP3 = 13,
    HGR = 14,
    RAW = 15,
};

/// The kind named by the text after the last '.' of `path`, compared
/// without case; UNKNOWN when there is no '.' or no match.
FileFormat getFileFormat(const std::string& path);

/// The first name of a kind ("JPG" for JPG); "UNKNOWN" for ids out of range.
const char* getFileFormatName(int id);

} // namespace io
