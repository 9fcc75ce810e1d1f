// The remembered playlist's place: beside the program, or in the user's data folder.
#include "player/PlaylistLocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace player {
namespace {

constexpr char kFileName[] = "tunzel.msl";

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return home;
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// A relative $XDG_DATA_HOME is invalid and is ignored, as the base directory rules say.
std::string dataHome()
{
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/')
        return dataHome;
    return homeFolder() + "/.local/share";
}

// The folder as the system reaches it, links resolved, with a trailing "/".
std::string resolvedFolder(const std::string& folder)
{
    std::error_code error;
    std::string resolved = std::filesystem::weakly_canonical(folder, error).string();
    if (error)
        resolved = std::filesystem::path(folder).lexically_normal().string();
    if (!resolved.ends_with('/'))
        resolved += '/';
    return resolved;
}

}  // namespace

bool isInstalledFolder(const std::string& programFolder, const std::string& installBinFolder)
{
    const std::string folder = resolvedFolder(programFolder);
    return folder == resolvedFolder(installBinFolder) || folder.starts_with(resolvedFolder("/usr")) ||
           folder.starts_with(resolvedFolder("/opt"));
}

std::string rememberedPlaylistPath(const std::string& programFolder)
{
    // An installed copy is shared by every user of the machine, root among them, and its folder belongs to
    // the package: what lies there is nobody's own list.
    if (isInstalledFolder(programFolder, VIVARIDO_INSTALL_BINDIR))
        return dataHome() + "/vivarido/" + kFileName;
    const std::string beside = programFolder + kFileName;
    struct stat info {};
    // Any entry of that name counts, a symbolic link too: the portable copy behaves exactly as before.
    if (::lstat(beside.c_str(), &info) == 0 || ::access(programFolder.c_str(), W_OK | X_OK) == 0)
        return beside;
    return dataHome() + "/vivarido/" + kFileName;
}

void makeFoldersFor(const std::string& filePath)
{
    for (auto slash = filePath.find('/', 1); slash != std::string::npos; slash = filePath.find('/', slash + 1))
        ::mkdir(filePath.substr(0, slash).c_str(), 0700);
}

}  // namespace player
