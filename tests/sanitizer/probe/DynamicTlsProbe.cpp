// Takes N small blocks, loads the TLS library and touches its TLS, leaks one
// block on purpose and exits; prints where in its page the TLS block landed.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Held to the end: not leaks.
std::vector<void*> kept;
void* volatile leaked;
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const long count = std::strtol(argv[1], nullptr, 10);
    kept.reserve(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i)
        kept.push_back(std::malloc(8));
    void* library = dlopen(TLS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* symbol = library ? dlsym(library, "holdInTls") : nullptr;
    if (symbol == nullptr)
        return 3;
    const auto block = reinterpret_cast<uintptr_t>(reinterpret_cast<void* (*)()>(symbol)());
    leaked = std::malloc(333);
    leaked = nullptr;
    std::printf("offset %lu\n", static_cast<unsigned long>(block % 4096));
    // The leak report ends the program before stdio is flushed.
    std::fflush(stdout);
    return 0;
}
