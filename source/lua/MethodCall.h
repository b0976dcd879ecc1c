#pragma once

// Method binding: one trampoline, forwarder and invoker per owner class and
// signature, written once as variadic templates. Included by lua/LuaState.h.

#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"

#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace lua
{

class LuaObject;

/// The object as a lua::LuaObject when its class is one, else null: the
/// closures of a lua::LuaObject are recorded so that it can disarm them.
template <class T> LuaObject* boundObject(T* object)
{
    if constexpr (std::is_base_of<LuaObject, T>::value)
        return object;
    else
    {
        (void)object;
        return nullptr;
    }
}

/// The common case of a bound call read straight from the frame: an
/// argument of the parameter's type. A parameter position lies within the
/// LUA_MINSTACK slots that a C function starts with, where lua_type reports a
/// missing argument as none; anything else takes the checked read, which
/// raises the type error.
inline bool isArgument(lua_State* L, int position, int type)
{
    return position <= LUA_MINSTACK && lua_type(L, position) == type;
}

inline void getArgument(LuaState* state, int position, std::string& out)
{
    state->get(position, out);
}
inline void getArgument(LuaState* state, int position, float& out)
{
    lua_State* L = state->getLuaState();
    if (isArgument(L, position, LUA_TNUMBER))
        out = lua_tonumber(L, position);
    else
        state->get(position, out);
}
inline void getArgument(LuaState* state, int position, int& out)
{
    lua_State* L = state->getLuaState();
    if (isArgument(L, position, LUA_TNUMBER))
        out = lang::floatToInt(lua_tonumber(L, position));
    else
        state->get(position, out);
}
inline void getArgument(LuaState* state, int position, unsigned char& out)
{
    int value = 0;
    getArgument(state, position, value);
    out = static_cast<unsigned char>(value & 0xFF);
}
inline void getArgument(LuaState* state, int position, bool& out)
{
    lua_State* L = state->getLuaState();
    if (isArgument(L, position, LUA_TBOOLEAN))
        out = lua_toboolean(L, position) != 0;
    else
        state->get(position, out);
}
inline void getArgument(LuaState* state, int position, LuaTable& out)
{
    state->get(position, out);
}

// Scalars are pushed without a stack check: a trampoline starts with
// LUA_MINSTACK free slots and `call` reserves its arguments first.
inline int pushResult(LuaState* state, bool value)
{
    lua_pushboolean(state->getLuaState(), value);
    return 1;
}
inline int pushResult(LuaState* state, float value)
{
    lua_pushnumber(state->getLuaState(), value);
    return 1;
}
inline int pushResult(LuaState* state, const std::string& value)
{
    state->push(value);
    return 1;
}
inline int pushResult(LuaState* state, const char* value)
{
    state->push(value);
    return 1;
}
inline int pushResult(LuaState* state, int value)
{
    lua_pushnumber(state->getLuaState(), static_cast<lua_Number>(value));
    return 1;
}
inline int pushResult(LuaState* state, const LuaTable& value)
{
    state->push(value);
    return 1;
}

/// Member function pointers are rebuilt whole from the binding's words:
/// their layout is the platform's, so no word is ever computed by hand.
template <class M> M methodOf(const MethodBinding& binding)
{
    static_assert(sizeof(M) <= sizeof(binding.method), "member function pointer does not fit a binding");
    static_assert(std::is_trivially_copyable<M>::value, "member function pointers are copied byte for byte");
    M method;
    memcpy(&method, binding.method, sizeof method);
    return method;
}

template <class M> MethodBinding bindingOf(void* object, M method)
{
    static_assert(sizeof(M) == sizeof(MethodBinding::method), "member function pointer is not two words");
    MethodBinding binding;
    binding.object = object;
    memcpy(binding.method, &method, sizeof method);
    return binding;
}

/// Reads arguments 1..n in order (the first failing check ends the call),
/// calls the member with them and pushes its result.
template <class T, class M, class R, class... A, size_t... I>
int invokeMethod(LuaState* state, T* object, M method, std::index_sequence<I...>)
{
    (void)state;
    std::tuple<typename std::decay<A>::type...> args;
    // A braced list evaluates left to right.
    int order[] = {0, (getArgument(state, static_cast<int>(I) + 1, std::get<I>(args)), 0)...};
    (void)order;
    if constexpr (std::is_void<R>::value)
    {
        (object->*method)(std::get<I>(args)...);
        return 0;
    }
    else
    {
        R result = (object->*method)(std::get<I>(args)...);
        return pushResult(state, result);
    }
}

/// Forwards the binding to the invoker of (T, signature).
template <class T, class M, class R, class... A> int callMethod(LuaState* state, const MethodBinding& binding)
{
    return invokeMethod<T, M, R, A...>(state, static_cast<T*>(binding.object), methodOf<M>(binding),
                                       std::index_sequence_for<A...>());
}

/// The C function of every closure of one owner class and signature.
template <class T, class M, class R, class... A> int methodTrampoline(lua_State* running)
{
    return LuaState::dispatch(running, &callMethod<T, M, R, A...>);
}

template <class T> int callRawMethod(LuaState* state, const MethodBinding& binding)
{
    using M = int (T::*)(LuaState*);
    return (static_cast<T*>(binding.object)->*methodOf<M>(binding))(state);
}

template <class T> int rawMethodTrampoline(lua_State* running)
{
    return LuaState::dispatch(running, &callRawMethod<T>);
}

// The object is converted to the class that declares the member, so the
// member function pointer is used with its own class and never converted.
template <class T, class C, class R, class... A>
void LuaTable::setMethod(const char* name, T* object, R (C::*method)(A...))
{
    static_assert(std::is_base_of<C, T>::value, "the member must belong to the object's class");
    using M = R (C::*)(A...);
    publish(bindingOf(static_cast<C*>(object), method), name, &methodTrampoline<C, M, R, A...>,
            boundObject(object));
}

template <class T, class C, class R, class... A>
void LuaTable::setMethod(const char* name, T* object, R (C::*method)(A...) const)
{
    static_assert(std::is_base_of<C, T>::value, "the member must belong to the object's class");
    using M = R (C::*)(A...) const;
    publish(bindingOf(static_cast<C*>(object), method), name, &methodTrampoline<C, M, R, A...>,
            boundObject(object));
}

template <class T, class C>
void LuaTable::setRawMethod(const char* name, T* object, int (C::*method)(LuaState*))
{
    static_assert(std::is_base_of<C, T>::value, "the member must belong to the object's class");
    publish(bindingOf(static_cast<C*>(object), method), name, &rawMethodTrampoline<C>, boundObject(object));
}

template <class T, class C> void LuaState::pushRawMethod(T* object, int (C::*method)(LuaState*))
{
    static_assert(std::is_base_of<C, T>::value, "the member must belong to the object's class");
    MethodBinding binding = bindingOf(static_cast<C*>(object), method);
    reserve(4);
    pushLightUserdata(binding.object);
    pushLightUserdata(binding.method[0]);
    pushLightUserdata(binding.method[1]);
    pushCClosure(&rawMethodTrampoline<C>, 3);
    recordClosure(boundObject(object));
}

template <class... A> void LuaTable::call(const char* name, const A&... args)
{
    requireState();
    LuaStackGuard guard(state);
    push(name);
    state->reserve(static_cast<int>(sizeof...(A)));
    int order[] = {0, (pushResult(state, args), 0)...};
    (void)order;
    state->call(static_cast<int>(sizeof...(A)), 0);
}

} // namespace lua
