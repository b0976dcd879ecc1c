#pragma once

namespace util
{

class JSONVisitor;

/// The event reader of JSON text.
class JSON
{
public:
    /// Reports the children of the document's root to `visitor`, depth
    /// first: members of a root object with their names, elements of a root
    /// array with null names; a root scalar reports nothing. A null `text`
    /// does nothing. Text that does not parse throws lang::Exception "JSON
    /// parsing failed here: {0}" with the text from the parser's error
    /// position, before any event. Safe on several threads at once.
    static void parse(const char* text, JSONVisitor& visitor);
};

} // namespace util
