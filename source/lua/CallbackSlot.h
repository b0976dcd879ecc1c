#pragma once

#include <cassert>
#include <cstring>
#include <type_traits>

/// A bound callback: one object and one of its member functions. Empty when
/// both are null. The member function pointer is stored whole (its layout is
/// the platform's) and called through a thunk made for its signature.
///
/// The caller names the signature when invoking:
///     CallbackSlot slot(&listener, &Listener::onData);   // int onData(const char*, int)
///     int n = slot.invoke<int, const char*, int>(data, size);
/// Invoking with another signature than the bound one, or invoking an empty
/// slot, calls nothing and returns a value-initialised result.
class CallbackSlot
{
public:
    CallbackSlot() { clear(); }

    // The object is converted to the class that declares the member, so the
    // member function pointer is used with its own class and never converted.
    template <class T, class C, class R, class... A> CallbackSlot(T* object, R (C::*method)(A...))
    {
        static_assert(std::is_base_of<C, T>::value, "the member must belong to the object's class");
        clear();
        bind<C, R (C::*)(A...), R, A...>(object, method);
    }

    template <class T, class C, class R, class... A> CallbackSlot(T* object, R (C::*method)(A...) const)
    {
        static_assert(std::is_base_of<C, T>::value, "the member must belong to the object's class");
        clear();
        bind<C, R (C::*)(A...) const, R, A...>(object, method);
    }

    void clear()
    {
        object = nullptr;
        memset(method, 0, sizeof method);
        thunk = nullptr;
        signature = nullptr;
    }

    bool isEmpty() const { return object == nullptr && thunk == nullptr; }

    void assign(const CallbackSlot& other)
    {
        object = other.object;
        memcpy(method, other.method, sizeof method);
        thunk = other.thunk;
        signature = other.signature;
    }

    template <class R, class... A> R invoke(A... args) const
    {
        bool matches = signature == signatureOf<R, A...>();
        assert((isEmpty() || matches) && "callback invoked with another signature than it was bound with");
        if (isEmpty() || !matches || !object)
            return R();
        return reinterpret_cast<R (*)(void*, const void*, A...)>(thunk)(object, method, args...);
    }

private:
    using Thunk = void (*)();

    void* object;
    alignas(void*) unsigned char method[2 * sizeof(void*)];
    Thunk thunk;
    const void* signature;

    // One address per signature.
    template <class R, class... A> static const void* signatureOf()
    {
        static const char tag = 0;
        return &tag;
    }

    template <class T, class M, class R, class... A>
    static R call(void* object, const void* storage, A... args)
    {
        M member;
        memcpy(&member, storage, sizeof member);
        return (static_cast<T*>(object)->*member)(args...);
    }

    template <class T, class M, class R, class... A> void bind(T* target, M member)
    {
        static_assert(sizeof(M) <= sizeof method, "member function pointer does not fit a callback slot");
        static_assert(std::is_trivially_copyable<M>::value,
                      "member function pointers are copied byte for byte");
        if (!target || !member)
            return;
        object = target;
        memcpy(method, &member, sizeof member);
        thunk = reinterpret_cast<Thunk>(&call<T, M, R, A...>);
        signature = signatureOf<R, A...>();
    }
};
