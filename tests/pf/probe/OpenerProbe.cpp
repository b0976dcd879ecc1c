// Stands in for xdg-open in the launcher tests. Writes what it was started
// with to the file named by OPENER_PROBE_OUT: its pid, its argument count,
// whether the descriptor named by OPENER_PROBE_FD was inherited open, and its
// arguments one per line. Then sleeps OPENER_PROBE_SLEEP_MS milliseconds.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* out = std::getenv("OPENER_PROBE_OUT");
    if (!out)
        return 2;
    const char* fdText = std::getenv("OPENER_PROBE_FD");
    const bool inherited = fdText && fcntl(std::atoi(fdText), F_GETFD) != -1;
    const std::string partial = std::string(out) + ".part";
    {
        std::ofstream file(partial, std::ios::binary);
        file << getpid() << "\n" << argc << "\n" << (inherited ? "inherited" : "closed") << "\n";
        for (int i = 1; i < argc; ++i)
            file << argv[i] << "\n";
    }
    // Appears whole or not at all.
    std::rename(partial.c_str(), out);
    const char* sleepText = std::getenv("OPENER_PROBE_SLEEP_MS");
    if (sleepText)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleepText)));
    return 0;
}
