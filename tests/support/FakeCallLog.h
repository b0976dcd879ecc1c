#pragma once

#include <string>
#include <vector>

namespace test
{

/// The calls that reach a fake renderer, in order, as text such as
/// "shader.beginPass(0)"; and an injected failure: the chosen call throws
/// gfx::GraphicsException "fake failure: <name>" instead of running.
class FakeCallLog
{
public:
    FakeCallLog() : recording(true) {}

    /// Whether record has anything to do; lets callers skip building the text.
    bool isActive() const { return recording || !failures.empty(); }

    /// Appends `name` + `args` (while recording), after throwing when the
    /// injected failure is due at this call.
    void record(const std::string& name, const std::string& args = std::string());

    /// The `occurrence`-th call named `name` from now on throws (1: the next).
    /// Several failures may be armed at once.
    void failOn(const std::string& name, int occurrence = 1);
    void clearFailures();

    /// Only the calls whose text starts with `prefix`.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;

    /// How many recorded calls are named `name` exactly (arguments ignored).
    int count(const std::string& name) const;

    /// Off: nothing is kept (benchmarks); failures still fire.
    bool recording;
    std::vector<std::string> calls;

private:
    struct Failure
    {
        std::string name;
        int countdown;
    };
    std::vector<Failure> failures;
};

} // namespace test
