#pragma once

namespace util
{

/// Receives a parsed JSON document event by event (util::JSON::parse). The
/// name is the member name inside an object and null for array elements.
/// Strings live only during the call.
class JSONVisitor
{
public:
    virtual ~JSONVisitor() {}

    virtual void onNull(const char* name) = 0;
    virtual void onBoolean(const char* name, bool value) = 0;
    virtual void onNumber(const char* name, double value) = 0;
    virtual void onString(const char* name, const char* value) = 0;
    virtual void onObjectBegin(const char* name) = 0;
    virtual void onObjectEnd() = 0;
    virtual void onArrayBegin(const char* name) = 0;
    virtual void onArrayEnd() = 0;
};

} // namespace util
