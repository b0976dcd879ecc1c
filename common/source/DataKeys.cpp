/*
 * Holds the two process-wide byte keys in function-local statics. setDataKeys parses both texts
 * before it assigns either one, so a failure leaves both keys as they were, and clearDataKeys
 * empties them again.
 */
#include "DataKeys.h"

#include "lang/Exception.h"

namespace
{

std::vector<uint8_t>& scriptDataKey()
{
    static std::vector<uint8_t> key;
    return key;
}

std::vector<uint8_t>& saveDataKey()
{
    static std::vector<uint8_t> key;
    return key;
}

// Returns the digit's value from 0 to 15, or -1 for any character that is not a hexadecimal digit.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::vector<uint8_t> parseKey(const char* entry, const std::string& text)
{
    // The messages name the entry only: the value is a secret.
    if (text.empty())
        throw lang::Exception(lang::Format("config.lua: the entry {0} is missing", entry));
    std::vector<uint8_t> key;
    // 64 digits make 32 bytes; a wrong length stops the loop at once, so text[i + 1] is read only
    // when the length is 64.
    bool valid = text.size() == 64;
    for (size_t i = 0; valid && i < text.size(); i += 2)
    {
        int high = hexValue(text[i]);
        int low = hexValue(text[i + 1]);
        valid = high >= 0 && low >= 0;
        // Each pair is high * 16 + low, so "A7" gives 10 * 16 + 7 = 167.
        key.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    if (!valid)
        throw lang::Exception(lang::Format("config.lua: the entry {0} is not 64 hexadecimal digits", entry));
    return key;
}

} // namespace

const std::vector<uint8_t>& getScriptDataKey()
{
    return scriptDataKey();
}

const std::vector<uint8_t>& getSaveDataKey()
{
    return saveDataKey();
}

void setDataKeys(const std::string& scriptDataKeyText, const std::string& saveDataKeyText)
{
    // Both keys are parsed into locals first; a throw on either one happens before anything is
    // assigned.
    std::vector<uint8_t> script = parseKey("scriptDataKey", scriptDataKeyText);
    std::vector<uint8_t> save = parseKey("saveDataKey", saveDataKeyText);
    scriptDataKey() = script;
    saveDataKey() = save;
}

void clearDataKeys()
{
    scriptDataKey().clear();
    saveDataKey().clear();
}
