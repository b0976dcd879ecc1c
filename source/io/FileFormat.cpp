/*
 * Maps file-name extensions to FileFormat ids, and ids back to names, through one table.
 * getFileFormat upper-cases the extension and scans every name of every entry. getFileFormatName
 * indexes the table by id, which holds only while entries stay in id order with no gaps.
 */
#include "io/FileFormat.h"

#include "lang/String.h"

namespace io
{

namespace
{

struct FormatNames
{
    FileFormat id;
    // Room for two names and the null that ends the list.
    const char* names[3];
};

// Ordered by id; each list ends with null.
const FormatNames FORMATS[] = {
    {UNKNOWN, {"UNKNOWN", nullptr}}, {BMP, {"BMP", nullptr}},         {TGA, {"TGA", nullptr}},
    {JPG, {"JPG", "JPEG", nullptr}}, {DDS, {"DDS", nullptr}},         {PSD, {"PSD", nullptr}},
    {PNG, {"PNG", nullptr}},         {PCX, {"PCX", nullptr}},         {PNM, {"PNM", nullptr}},
    {GIF, {"GIF", nullptr}},         {TIF, {"TIF", "TIFF", nullptr}}, {PVR, {"PVR", nullptr}},
    {WAV, {"WAV", nullptr}},         {MP3, {"MP3", nullptr}},         {HGR, {"HGR", nullptr}},
    {RAW, {"RAW", nullptr}},
};

const int FORMAT_COUNT = sizeof(FORMATS) / sizeof(FORMATS[0]);

} // namespace

FileFormat getFileFormat(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return UNKNOWN;
    // "photo.jpeg" gives "JPEG" and so JPG; "a.tar.gz" gives "GZ" and so UNKNOWN.
    std::string extension = lang::toUpperCase(path.substr(dot + 1));
    for (const FormatNames& format : FORMATS)
    {
        for (const char* const* name = format.names; *name; ++name)
        {
            if (extension == *name)
                return format.id;
        }
    }
    return UNKNOWN;
}

const char* getFileFormatName(int id)
{
    if (id < 0 || id >= FORMAT_COUNT)
        return FORMATS[UNKNOWN].names[0];
    return FORMATS[id].names[0];
}

} // namespace io
