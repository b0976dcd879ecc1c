/*
 * Keeps the process-wide listener table that log records are delivered through. The static lock
 * guards the table and its lifetime. deliver counts each call on its listener's busy field, drops
 * the lock while the listener runs, and walks the table in pointer order, acquiring the next
 * listener before releasing the previous one. remove marks the entry unregistered and waits on
 * idle until no other thread is delivering to it. The registry is freed once no entry and no
 * waiting removal remain.
 */
#include "lang/LogRegistry.h"

#include "lang/MutexLock.h"

#include <cstdio>
#include <memory>

namespace lang
{
namespace log
{

std::mutex Registry::lock;
std::atomic<Registry*> Registry::current{nullptr};

namespace
{

// The deliveries running on this thread, innermost first, so that a listener
// that removes itself from within onMessage does not wait for itself.
struct DeliveryFrame
{
    Listener* listener;
    DeliveryFrame* outer;
};
// Frames live on deliver's stack, linked through outer, so each is valid only while its delivery
// runs.
thread_local DeliveryFrame* innermostDelivery = nullptr;

// Counts this thread's own deliveries, including nested ones when a listener logs, so that remove
// waits only for other threads.
int countOwnDeliveries(Listener* listener)
{
    int count = 0;
    for (DeliveryFrame* frame = innermostDelivery; frame; frame = frame->outer)
        if (frame->listener == listener)
            ++count;
    return count;
}

} // namespace

Registry::Registry() : waiters(0), buffer(512) {}

void Registry::add(Listener* listener)
{
    if (!listener)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Registry* registry = current.load(std::memory_order_relaxed);
    if (!registry)
    {
        std::unique_ptr<Registry> created(new Registry);
        created->entries[listener] = Entry{true, 0};
        // Published with release order, so that the acquire load in isActive sees a fully built
        // registry.
        current.store(created.release(), std::memory_order_release);
        return;
    }
    // Adding a listener again while it is still busy after removal only marks it registered,
    // keeping its busy count.
    auto it = registry->entries.find(listener);
    if (it == registry->entries.end())
        registry->entries[listener] = Entry{true, 0};
    else
        it->second.registered = true;
}

void Registry::remove(Listener* listener)
{
    std::unique_lock<std::mutex> guard(lock);
    Registry* registry = current.load(std::memory_order_relaxed);
    if (!registry)
        return;
    auto it = registry->entries.find(listener);
    if (it == registry->entries.end())
        return;
    it->second.registered = false;

    const int own = countOwnDeliveries(listener);
    // waiters keeps destroyIfUnused from freeing the registry while this thread sleeps in wait.
    ++registry->waiters;
    registry->idle.wait(guard,
                        [&]
                        {
                            auto entry = registry->entries.find(listener);
                            // The wait also ends if the listener was registered again meanwhile;
                            // the entry is then kept.
                            return entry == registry->entries.end() || entry->second.registered ||
                                   entry->second.busy <= own;
                        });
    --registry->waiters;

    // Looked up again because releaseDelivery may have erased the entry while the lock was
    // released.
    it = registry->entries.find(listener);
    if (it != registry->entries.end() && !it->second.registered && it->second.busy == 0)
        registry->entries.erase(it);
    destroyIfUnused(registry);
}

void Registry::deliver(Message& message, const char* format, va_list args)
{
    std::unique_lock<std::mutex> guard(lock);
    Registry* registry = current.load(std::memory_order_relaxed);
    if (!registry)
        return;
    // The counted delivery keeps the registry alive from here on.
    Listener* listener = registry->acquireNext(nullptr);
    if (!listener)
        return;
    // The lock is dropped before rendering and calling listeners, so onMessage can log without
    // blocking the table.
    guard.unlock();

    try
    {
        registry->render(message.message, format, args);
    }
    catch (...)
    {
        // If rendering throws, listeners still get the record, with an empty text.
        message.message.clear();
    }

    while (listener)
    {
        DeliveryFrame frame{listener, innermostDelivery};
        innermostDelivery = &frame;
        try
        {
            listener->onMessage(message);
        }
        catch (...)
        {
            // A record never throws into the code that logs it.
        }
        innermostDelivery = frame.outer;

        guard.lock();
        // Count the next delivery before ending this one, so the registry
        // cannot go away in between.
        Listener* next = registry->acquireNext(listener);
        releaseDelivery(registry, listener);
        guard.unlock();
        listener = next;
    }
}

void Registry::render(std::string& out, const char* format, va_list args)
{
    if (!format)
        format = "";
    MutexLock hold(bufferMutex);
    for (;;)
    {
        // A va_list cannot be walked twice: every attempt prints from a copy.
        va_list attempt;
        va_copy(attempt, args);
        int length = vsnprintf(buffer.data(), buffer.size(), format, attempt);
        va_end(attempt);
        if (length < 0)
        {
            // An encoding error: the record goes out with an empty text.
            out.clear();
            return;
        }
        if (static_cast<size_t>(length) < buffer.size())
        {
            out.assign(buffer.data(), static_cast<size_t>(length));
            return;
        }
        // The next attempt uses exactly the reported length plus the terminator; the buffer never
        // shrinks.
        buffer.resize(static_cast<size_t>(length) + 1);
    }
}

Listener* Registry::acquireNext(Listener* after)
{
    // upper_bound needs only the key, so the walk resumes by pointer value.
    auto it = after ? entries.upper_bound(after) : entries.begin();
    for (; it != entries.end(); ++it)
    {
        if (it->second.registered)
        {
            ++it->second.busy;
            return it->first;
        }
    }
    return nullptr;
}

void Registry::releaseDelivery(Registry* registry, Listener* listener)
{
    auto it = registry->entries.find(listener);
    if (it == registry->entries.end())
        return;
    --it->second.busy;
    if (!it->second.registered)
    {
        if (it->second.busy == 0)
            registry->entries.erase(it);
        // Wakes every waiting remove; each one rechecks its own listener's count.
        registry->idle.notify_all();
    }
    destroyIfUnused(registry);
}

void Registry::destroyIfUnused(Registry* registry)
{
    if (!registry->entries.empty() || registry->waiters > 0)
        return;
    // Cleared before deletion, so later isActive calls see no hub.
    current.store(nullptr, std::memory_order_release);
    delete registry;
}

} // namespace log
} // namespace lang
