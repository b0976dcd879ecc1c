// The name rule of the temporaries; the files themselves are the backing's.
#include "io/AppDataOutputStream.h"

#include <climits>

namespace io
{

namespace
{

// Only the engine's saves make names with this mark, so that the clean-up
// never mistakes a file of the user's for one of them.
const char TAG[] = ".tarvolo-";
const size_t TAG_LENGTH = sizeof(TAG) - 1;
const size_t UNIQUE_LENGTH = 6;
const char SUFFIX[] = ".tmp";
const size_t SUFFIX_LENGTH = sizeof(SUFFIX) - 1;

bool isLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

std::string AppDataOutputStream::temporaryName(const std::string& path, long writer,
                                               const std::string& unique)
{
    return path + TAG + std::to_string(writer) + "-" + unique + SUFFIX;
}

long AppDataOutputStream::temporaryWriter(const std::string& fileName)
{
    // Read from the end: "-" + six letters or digits + ".tmp", the id
    // before it and the tag, after a name of at least one byte.
    const size_t tail = 1 + UNIQUE_LENGTH + SUFFIX_LENGTH;
    if (fileName.size() <= TAG_LENGTH + 1 + tail ||
        fileName.compare(fileName.size() - SUFFIX_LENGTH, SUFFIX_LENGTH, SUFFIX) != 0)
        return 0;
    const size_t dash = fileName.size() - tail;
    if (fileName[dash] != '-')
        return 0;
    for (size_t i = dash + 1; i < dash + 1 + UNIQUE_LENGTH; ++i)
        if (!isLetterOrDigit(fileName[i]))
            return 0;
    size_t begin = dash;
    long long writer = 0;
    long long scale = 1;
    while (begin > 0 && fileName[begin - 1] >= '0' && fileName[begin - 1] <= '9')
    {
        --begin;
        // More digits than any process id has.
        if (dash - begin > 10)
            return 0;
        writer += (fileName[begin] - '0') * scale;
        scale *= 10;
    }
    // Written as std::to_string writes a process id: no sign, no leading zero.
    if (begin == dash || fileName[begin] == '0' || writer > INT_MAX)
        return 0;
    if (begin <= TAG_LENGTH || fileName.compare(begin - TAG_LENGTH, TAG_LENGTH, TAG) != 0)
        return 0;
    return static_cast<long>(writer);
}

bool AppDataOutputStream::isTemporaryName(const std::string& fileName)
{
    return temporaryWriter(fileName) > 0;
}

} // namespace io
