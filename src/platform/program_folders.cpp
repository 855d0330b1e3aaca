#include "platform/program_folders.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_io.h"

// The installed data folder relative to the installed program ("../share/fennick"
// for the usual layout), so that an installed tree may be moved as a whole.
#ifndef FENNICK_DATA_FROM_BIN
#define FENNICK_DATA_FROM_BIN "../share/fennick"
#endif

namespace fennick {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "fennick";

bool Writable(const std::string& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool HoldsFile(const std::string& folder, const std::string& name) {
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(JoinPath(folder, name), ec);
}

// Creates the folder (private to the user) when missing and checks that it
// can be written; empty, or why not.
std::string PrepareFolder(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return ec.message();
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

// "The <what> <folder> cannot be used: <why>.", or empty when it can.
std::string Problem(const char* what, const std::string& folder, const char* variable) {
    if (folder.empty()) return fmt::format("The {} is not known: neither HOME nor {} is set.", what, variable);
    const std::string why = PrepareFolder(folder);
    return why.empty() ? std::string() : fmt::format("The {} {} cannot be used: {}.", what, folder, why);
}

// An environment variable that holds an absolute path, or empty.
std::string Variable(const char* name) {
    const char* v = std::getenv(name);
    return v && *v == '/' ? std::string(v) : std::string();
}

// An XDG home: its variable when set to an absolute path, else the folder in
// HOME; empty when neither is known.
std::string Home(const char* variable, const char* inHome) {
    if (std::string v = Variable(variable); !v.empty()) return v;
    const std::string home = Variable("HOME");
    return home.empty() ? std::string() : JoinPath(home, inHome);
}

std::string Within(const std::string& home) { return home.empty() ? std::string() : JoinPath(home, kFolderName); }

}  // namespace

ProgramFolders ChooseProgramFolders(const FolderPlaces& places, const std::string& dataFileName) {
    ProgramFolders f;
    if (HoldsFile(places.programFolder, dataFileName) && Writable(places.programFolder)) {
        f.data = f.user = f.swap = places.programFolder;
        f.inProgramFolder = true;
        return f;
    }

    std::vector<std::string> tried{places.programFolder};
    tried.insert(tried.end(), places.dataCandidates.begin(), places.dataCandidates.end());
    for (const std::string& folder : tried) {
        if (HoldsFile(folder, dataFileName)) {
            f.data = folder;
            break;
        }
    }
    if (f.data.empty()) {
        f.data = places.programFolder;
        f.dataProblem = "The data file " + dataFileName + " is in none of these folders:";
        for (const std::string& folder : tried)
            if (!folder.empty()) f.dataProblem += "\n" + folder;
    }

    f.user = Within(places.configHome);
    f.userProblem = Problem("settings folder", f.user, "XDG_CONFIG_HOME");

    f.swap = Within(places.cacheHome);
    f.swapProblem = Problem("folder for the swap file", f.swap, "XDG_CACHE_HOME");
    if (!f.swapProblem.empty() && !places.runtimeFolder.empty()) {
        const std::string runtime = Within(places.runtimeFolder);
        if (PrepareFolder(runtime).empty()) {
            f.swap = runtime;
            f.swapProblem.clear();
        }
    }
    return f;
}

FolderPlaces SystemFolderPlaces() {
    FolderPlaces p;
    p.programFolder = ExecutableFolder();
    std::error_code ec;
    const fs::path installed = fs::weakly_canonical(fs::path(p.programFolder) / FENNICK_DATA_FROM_BIN, ec);
    if (!ec) p.dataCandidates.push_back(installed.string());
    std::string dirs = Variable("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    for (std::size_t at = 0; at <= dirs.size();) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string d = dirs.substr(at, end - at);
        at = end + 1;
        if (d.empty() || d.front() != '/') continue;
        const std::string folder = JoinPath(d, kFolderName);
        if (std::find(p.dataCandidates.begin(), p.dataCandidates.end(), folder) == p.dataCandidates.end())
            p.dataCandidates.push_back(folder);
    }
    p.configHome = Home("XDG_CONFIG_HOME", ".config");
    p.cacheHome = Home("XDG_CACHE_HOME", ".cache");
    p.runtimeFolder = Variable("XDG_RUNTIME_DIR");
    return p;
}

}  // namespace fennick
