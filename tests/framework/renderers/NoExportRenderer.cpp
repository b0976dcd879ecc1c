// A renderer library without the export the host looks for.
namespace gfx
{
class Context;
}

extern "C" __attribute__((visibility("default"))) gfx::Context* makeContext(int, int, int, void*, void*)
{
    return nullptr;
}
