// Writes the demo game folder that scripts/run starts: the fixture builder's
// game with keys of its own, the shipped effect files, and a script that
// prints where its capture went and ends after it when TARVOLO_DEMO_EXIT=1.
#include "support/GameFolder.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace
{

std::string randomKey()
{
    std::random_device device;
    const char* digits = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 64; ++i)
        key += digits[device() % 16];
    return key;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: write_demo_game <game folder> <effect folder>\n");
        return 2;
    }
    try
    {
        std::string folder = std::filesystem::absolute(argv[1]).lexically_normal().string();
        test::GameFolderFixture setup;
        setup.folder = folder;
        setup.shaderSource = argv[2];
        setup.scriptKey = randomKey();
        setup.saveKey = randomKey();
        setup.publisher = "Tarvolo";
        setup.product = "Demo";
        setup.gameLogic = test::defaultGameLogic("_G.os.getenv('TARVOLO_DEMO_EXIT') == '1'",
                                                "Capture: " + folder + "/capture.png");
        test::writeGameFolder(setup);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "write_demo_game: %s\n", e.what());
        return 1;
    }
    return 0;
}
