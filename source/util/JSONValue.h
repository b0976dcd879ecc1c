#pragma once

struct cJSON;

namespace util
{

/// A handle for reading known fields of a JSON document. A handle that
/// parsed its text owns the tree; handles taken from it point into that tree
/// and must not outlive it. Never throws: bad text, missing members and
/// wrong types give an empty handle, the default or null.
class JSONValue
{
public:
    /// An empty handle.
    JSONValue();
    /// Parses `text` and owns the tree; empty when it does not parse.
    explicit JSONValue(const char* text);
    /// Wraps `item` without owning it.
    explicit JSONValue(cJSON* item);
    /// A copy never owns: it views the same node. Assigning a node of the
    /// tree that this handle owns keeps that node (and frees the rest).
    JSONValue(const JSONValue& other);
    JSONValue& operator=(const JSONValue& other);
    /// Takes over the tree when `other` owns it.
    JSONValue(JSONValue&& other) noexcept;
    JSONValue& operator=(JSONValue&& other) noexcept;
    ~JSONValue();

    bool isNull() const { return item == nullptr; }
    /// Members of an object or elements of an array; 0 for scalars.
    int size() const;

    // By member name, without regard to ASCII case; the first match wins.
    /// The number truncated toward zero, saturated to the int range.
    int getInt(const char* name, int defaultValue) const;
    float getFloat(const char* name, float defaultValue) const;
    bool getBool(const char* name, bool defaultValue) const;
    /// Owned by the tree; null when the member is no string.
    const char* getString(const char* name) const;
    JSONValue getMember(const char* name) const;

    // By position from 0; a negative index selects the first child.
    JSONValue getItem(int index) const;
    const char* getStringAt(int index) const;
    int getIntAt(int index) const;
    float getFloatAt(int index) const;
    bool getBoolAt(int index) const;

private:
    bool owned;
    cJSON* item;

    void adopt(cJSON* node, bool owns);
    void reset();
    cJSON* member(const char* name) const;
    cJSON* child(int index) const;
};

} // namespace util
