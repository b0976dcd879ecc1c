// Stands in for the updater program. It reads "updater.conf" beside itself
// ("exit <n>", "sleep <ms>", "signal <n>", one per line) and appends to
// "updater.log" beside itself one line per run:
//   <pid> <start ms> <end ms> args=<a>|<b>... fds=<n>,<n>...
// with the times of the monotonic clock.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ownFolder()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

std::string openDescriptors()
{
    std::string list;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return list;
    int own = dirfd(dir);
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.' || atoi(entry->d_name) == own)
            continue;
        list += (list.empty() ? "" : ",") + std::string(entry->d_name);
    }
    closedir(dir);
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    long long start = nowMs();
    std::string folder = ownFolder();
    std::string args;
    for (int i = 0; i < argc; ++i)
        args += (i ? "|" : "") + std::string(argv[i]);
    std::string fds = openDescriptors();

    int exitStatus = 0, sleepMs = 0, signalNumber = 0;
    std::ifstream conf(folder + "/updater.conf");
    std::string key;
    int value;
    while (conf >> key >> value)
    {
        if (key == "exit")
            exitStatus = value;
        else if (key == "sleep")
            sleepMs = value;
        else if (key == "signal")
            signalNumber = value;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    {
        std::ofstream log(folder + "/updater.log", std::ios::app);
        log << getpid() << " " << start << " " << nowMs() << " args=" << args << " fds=" << fds << "\n";
    }
    if (signalNumber != 0)
        raise(signalNumber);
    return exitStatus;
}
