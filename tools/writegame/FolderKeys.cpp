#include "writegame/FolderKeys.h"

#include "lang/Exception.h"
#include "util/AES.h"

#include <random>

namespace writegame
{

namespace
{

bool isKey(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

} // namespace

std::string FolderKeys::fromConfig(const std::string& config, const std::string& entry,
                                   const std::string& fileName)
{
    const std::string text = "\n" + config;
    const std::string start = "\n" + entry;
    size_t at = text.find(start);
    while (at != std::string::npos)
    {
        size_t i = at + start.size();
        i = text.find_first_not_of(" \t", i);
        if (i != std::string::npos && text[i] == '=')
        {
            i = text.find_first_not_of(" \t", i + 1);
            const char quote = i == std::string::npos ? '\0' : text[i];
            const size_t end = quote == '\'' || quote == '"' ? text.find(quote, i + 1) : std::string::npos;
            const std::string key =
                end == std::string::npos ? std::string() : text.substr(i + 1, end - i - 1);
            if (!isKey(key))
                throw lang::Exception(lang::Format("{0}: entry '{1}' is not 64 hexadecimal digits in quotes; "
                                                   "the folder's saves need it as it was",
                                                   fileName, entry));
            return key;
        }
        at = text.find(start, at + 1);
    }
    return std::string();
}

std::string FolderKeys::newKey()
{
    std::random_device device;
    const char* digits = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 64; ++i)
        key += digits[device() % 16];
    return key;
}

std::vector<uint8_t> FolderKeys::bytes(const std::string& hex)
{
    std::vector<uint8_t> key;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        key.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return key;
}

std::string FolderKeys::encrypt(const std::string& hex, const std::string& text)
{
    std::vector<uint8_t> plain(text.begin(), text.end());
    std::vector<uint8_t> cipher;
    util::AES(bytes(hex), util::KEYLENGTH_FROM_KEY).encrypt(plain, cipher);
    return std::string(cipher.begin(), cipher.end());
}

} // namespace writegame
