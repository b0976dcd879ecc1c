#include "framework/sdl/WritableFolder.h"

#include <SDL.h>

namespace framework
{

bool isFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

std::string chooseWritableFolder(const std::string& publisher, const std::string& product)
{
    // SDL joins the names as they are: ".." would leave the data folder.
    if (!isFolderName(publisher) || !isFolderName(product))
        return ".";
    char* path = SDL_GetPrefPath(publisher.c_str(), product.c_str());
    if (!path)
        return ".";
    std::string folder(path);
    SDL_free(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace framework
