#pragma once

#include "lang/Log.h"
#include "lang/Mutex.h"

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace lang
{
namespace log
{

/// The hub's process-wide state: the listeners ordered by pointer value and
/// the shared text buffer. Exists from the first addListener to the removal
/// of the last listener.
///
/// Delivery does not hold the hub lock while a listener runs, but each
/// delivery in progress is counted on its listener, and removal waits for
/// that count: a worker that logs while the last listener goes away never
/// reads a freed registry, and a listener is never called after its removal
/// returned (a design that used the set without a lock rejected for that).
class Registry
{
public:
    /// The cheap test for the path without listeners.
    static bool isActive() { return current.load(std::memory_order_acquire) != nullptr; }

    static void add(Listener* listener);
    static void remove(Listener* listener);

    /// Renders the text into `message.message` once and hands the record to
    /// every listener in ascending pointer order. Catches what listeners throw.
    static void deliver(Message& message, const char* format, va_list args)
        __attribute__((format(printf, 2, 0)));

private:
    struct Entry
    {
        bool registered;
        /// Deliveries to this listener in progress.
        int busy;
    };

    /// Ordered by pointer; an entry outlives its registration while busy.
    std::map<Listener*, Entry> entries;
    /// Removals waiting for deliveries to end.
    int waiters;
    std::condition_variable idle;
    /// Guards `buffer`; shared by all log calls, it only grows.
    Mutex bufferMutex;
    std::vector<char> buffer;

    Registry();

    void render(std::string& out, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
    /// Under `lock`: the first registered listener above `after` (or the
    /// first of all when null), its delivery counted; null when none.
    Listener* acquireNext(Listener* after);
    /// Under `lock`: ends a counted delivery; may destroy `registry`.
    static void releaseDelivery(Registry* registry, Listener* listener);
    /// Under `lock`: destroys `registry` once nothing refers to it.
    static void destroyIfUnused(Registry* registry);

    /// Guards `current` and every registry's entries and waiters. A plain
    /// constant-initialized mutex, so logging works during static
    /// initialization and destruction.
    static std::mutex lock;
    static std::atomic<Registry*> current;
};

} // namespace log
} // namespace lang
