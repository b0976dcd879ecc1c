/*
 * Implements the call log. Before keeping a call's text, record checks every armed failure, so a
 * call that fails throws without being recorded. The queries scan the kept texts by prefix.
 */
#include "support/FakeCallLog.h"

#include "gfx/GraphicsException.h"

#include <cstddef>

namespace test
{

void FakeCallLog::record(const std::string& name, const std::string& args)
{
    for (size_t i = 0; i < failures.size(); ++i)
    {
        // Each armed failure with this name counts down by one. The one that reaches zero is
        // removed and thrown, so it fires only once; for example, failOn(name, 2) throws on the
        // second such call.
        if (failures[i].name == name && --failures[i].countdown == 0)
        {
            failures.erase(failures.begin() + static_cast<std::ptrdiff_t>(i));
            throw gfx::GraphicsException(lang::Format("fake failure: {0}", name));
        }
    }
    if (recording)
        calls.push_back(name + args);
}

void FakeCallLog::failOn(const std::string& name, int occurrence)
{
    failures.push_back(Failure{name, occurrence});
}

void FakeCallLog::clearFailures()
{
    failures.clear();
}

std::vector<std::string> FakeCallLog::callsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

int FakeCallLog::count(const std::string& name) const
{
    int n = 0;
    for (const std::string& c : calls)
        if (c.compare(0, name.size(), name) == 0 && (c.size() == name.size() || c[name.size()] == '('))
            ++n;
    return n;
}

} // namespace test
