#include "util/JSONValue.h"

#include <cjson/cJSON.h>

namespace util
{

namespace
{

// cJSON's own integer form of a number: valueint, saturated at the int range.
int intOf(const cJSON* node, int fallback)
{
    return node && cJSON_IsNumber(node) ? node->valueint : fallback;
}

float floatOf(const cJSON* node, float fallback)
{
    return node && cJSON_IsNumber(node) ? static_cast<float>(node->valuedouble) : fallback;
}

bool boolOf(const cJSON* node, bool fallback)
{
    return node && cJSON_IsBool(node) ? cJSON_IsTrue(node) != 0 : fallback;
}

const char* stringOf(const cJSON* node)
{
    return node && cJSON_IsString(node) ? node->valuestring : nullptr;
}

// The node whose child list holds `node`, null when `node` is not below
// `root`. Depth is bounded by cJSON's nesting limit.
cJSON* parentOf(cJSON* root, const cJSON* node)
{
    for (cJSON* child = root->child; child; child = child->next)
    {
        if (child == node)
            return root;
        if (cJSON* found = parentOf(child, node))
            return found;
    }
    return nullptr;
}

} // namespace

JSONValue::JSONValue() : owned(false), item(nullptr) {}

JSONValue::JSONValue(const char* text) : owned(false), item(nullptr)
{
    if (!text)
        return;
    item = cJSON_Parse(text);
    owned = item != nullptr;
}

JSONValue::JSONValue(cJSON* item) : owned(false), item(item) {}

JSONValue::JSONValue(const JSONValue& other) : owned(false), item(other.item) {}

JSONValue& JSONValue::operator=(const JSONValue& other)
{
    if (this != &other)
        adopt(other.item, false);
    return *this;
}

JSONValue::JSONValue(JSONValue&& other) noexcept : owned(other.owned), item(other.item)
{
    other.owned = false;
    other.item = nullptr;
}

JSONValue& JSONValue::operator=(JSONValue&& other) noexcept
{
    if (this != &other)
    {
        bool takes = other.owned;
        cJSON* node = other.item;
        other.owned = false;
        other.item = nullptr;
        adopt(node, takes);
    }
    return *this;
}

JSONValue::~JSONValue()
{
    reset();
}

void JSONValue::adopt(cJSON* node, bool owns)
{
    // A node of the tree this handle owns (root = root.getMember(...)) is
    // cut out of it and owned from now on, instead of pointing into the tree
    // that is freed below.
    if (owned && node && !owns && node != item)
    {
        if (cJSON* parent = parentOf(item, node))
        {
            cJSON_DetachItemViaPointer(parent, node);
            owns = true;
        }
    }
    else if (owned && node == item)
        return;
    reset();
    item = node;
    owned = owns && node != nullptr;
}

void JSONValue::reset()
{
    if (owned)
        cJSON_Delete(item);
    owned = false;
    item = nullptr;
}

int JSONValue::size() const
{
    if (!item || !(cJSON_IsArray(item) || cJSON_IsObject(item)))
        return 0;
    return cJSON_GetArraySize(item);
}

cJSON* JSONValue::member(const char* name) const
{
    if (!item || !name || !cJSON_IsObject(item))
        return nullptr;
    return cJSON_GetObjectItem(item, name);
}

cJSON* JSONValue::child(int index) const
{
    if (!item || !(cJSON_IsArray(item) || cJSON_IsObject(item)))
        return nullptr;
    // cJSON_GetArrayItem gives null for a negative index; a negative index
    // selects the first child here.
    cJSON* node = item->child;
    for (int i = 0; node && i < index; ++i)
        node = node->next;
    return node;
}

int JSONValue::getInt(const char* name, int defaultValue) const
{
    return intOf(member(name), defaultValue);
}

float JSONValue::getFloat(const char* name, float defaultValue) const
{
    return floatOf(member(name), defaultValue);
}

bool JSONValue::getBool(const char* name, bool defaultValue) const
{
    return boolOf(member(name), defaultValue);
}

const char* JSONValue::getString(const char* name) const
{
    return stringOf(member(name));
}

JSONValue JSONValue::getMember(const char* name) const
{
    return JSONValue(member(name));
}

JSONValue JSONValue::getItem(int index) const
{
    return JSONValue(child(index));
}

const char* JSONValue::getStringAt(int index) const
{
    return stringOf(child(index));
}

int JSONValue::getIntAt(int index) const
{
    return intOf(child(index), 0);
}

float JSONValue::getFloatAt(int index) const
{
    return floatOf(child(index), 0.0f);
}

bool JSONValue::getBoolAt(int index) const
{
    return boolOf(child(index), false);
}

} // namespace util
