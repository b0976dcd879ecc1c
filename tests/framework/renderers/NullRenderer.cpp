// A renderer library that finds no usable driver.
namespace gfx
{
class Context;
}

extern "C" __attribute__((visibility("default"))) gfx::Context* createContext(int, int, int, void*, void*)
{
    return nullptr;
}
