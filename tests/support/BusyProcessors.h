#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace test
{

/// While it lives, one thread per processor keeps every processor busy with
/// work that also takes memory bandwidth, as another build would.
class BusyProcessors
{
public:
    BusyProcessors()
    {
        const unsigned count = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([this] {
                std::vector<unsigned> memory(size_t(1) << 20);
                unsigned sum = 0;
                for (size_t at = 0; !stop.load(std::memory_order_relaxed); at = (at + 4099) % memory.size())
                    sum += memory[at] += static_cast<unsigned>(at);
                result.fetch_add(sum, std::memory_order_relaxed);
            });
    }

    ~BusyProcessors()
    {
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }

    BusyProcessors(const BusyProcessors&) = delete;
    BusyProcessors& operator=(const BusyProcessors&) = delete;

private:
    std::atomic<bool> stop{false};
    std::atomic<unsigned> result{0};
    std::vector<std::thread> threads;
};

} // namespace test
