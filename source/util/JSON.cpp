#include "util/JSON.h"

#include "lang/Exception.h"
#include "util/JSONVisitor.h"

#include <cjson/cJSON.h>

#include <memory>

namespace util
{

namespace
{

struct DeleteJSON
{
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};

void visitList(const cJSON* item, bool named, JSONVisitor& visitor)
{
    // cJSON refuses documents nested deeper than CJSON_NESTING_LIMIT, which
    // bounds this recursion.
    for (; item; item = item->next)
    {
        const char* name = named ? item->string : nullptr;
        if (cJSON_IsFalse(item) || cJSON_IsTrue(item))
            visitor.onBoolean(name, cJSON_IsTrue(item) != 0);
        else if (cJSON_IsNull(item))
            visitor.onNull(name);
        else if (cJSON_IsNumber(item))
            visitor.onNumber(name, item->valuedouble);
        else if (cJSON_IsString(item))
            visitor.onString(name, item->valuestring);
        else if (cJSON_IsArray(item))
        {
            visitor.onArrayBegin(name);
            visitList(item->child, false, visitor);
            visitor.onArrayEnd();
        }
        else if (cJSON_IsObject(item))
        {
            visitor.onObjectBegin(name);
            visitList(item->child, true, visitor);
            visitor.onObjectEnd();
        }
    }
}

} // namespace

void JSON::parse(const char* text, JSONVisitor& visitor)
{
    if (!text)
        return;
    // The error position comes back through `end` for this call only;
    // cJSON_GetErrorPtr is one variable shared by every thread. Trailing text
    // stays accepted, as with cJSON_Parse.
    const char* end = nullptr;
    std::unique_ptr<cJSON, DeleteJSON> root(cJSON_ParseWithOpts(text, &end, 0));
    if (!root)
        throw lang::Exception(lang::Format("JSON parsing failed here: {0}", end ? end : text));
    if (cJSON_IsObject(root.get()) || cJSON_IsArray(root.get()))
        visitList(root->child, cJSON_IsObject(root.get()) != 0, visitor);
}

} // namespace util
