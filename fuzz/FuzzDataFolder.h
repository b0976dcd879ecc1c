#pragma once

// A data folder for the fuzz targets whose readers open files by path: a
// fresh folder under the system's temporary folder, set as the bundle path,
// holding the images the seeds name; removed when the process ends.

#include "io/DataFolders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>

namespace fuzz
{

class DataFolder
{
public:
    explicit DataFolder(std::initializer_list<const char*> images)
    {
        std::random_device random;
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        do
            path = temp / ("tarvolo_fuzz_" + std::to_string(random()) + std::to_string(random()));
        while (!std::filesystem::create_directory(path));
        io::setBundlePath(path.string());
        // The fake context does not decode: any bytes make an image.
        const uint8_t image[] = {1, 2, 3, 4};
        for (const char* name : images)
            write(name, image, sizeof(image));
    }
    ~DataFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    /// Replaces the file `name` of the folder with `size` bytes.
    void write(const char* name, const uint8_t* data, size_t size)
    {
        std::ofstream out(path / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            std::abort();
    }

private:
    std::filesystem::path path;
};

} // namespace fuzz
