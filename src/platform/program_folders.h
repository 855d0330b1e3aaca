// Where Fennick keeps its files. A build folder (the program beside its data
// file, writable) keeps everything, as it always has. An installed program
// reads its data files from the installed data folder and keeps each user's
// settings, parameter file and reports under the user's configuration home
// and the buffer's swap file under the user's cache home (or the runtime
// folder), one set per user. A gang child started by the same program with
// the same environment comes to the same answer.
#pragma once

#include <string>
#include <vector>

namespace fennick {

// The facts the choice is made from.
struct FolderPlaces {
    std::string programFolder;                // the folder of the running executable
    std::vector<std::string> dataCandidates;  // installed data folders, in the order tried
    std::string configHome;                   // the user's configuration home, e.g. ~/.config
    std::string cacheHome;                    // the user's cache home, e.g. ~/.cache
    std::string runtimeFolder;                // the user's runtime folder; may be empty
};

struct ProgramFolders {
    std::string data;          // data file, language file, logic-IC library, maker values
    std::string user;          // settings, parameter, compare and print files, the user's logic-IC library
    std::string swap;          // the buffer's swap file
    bool inProgramFolder = false;  // everything in the program folder
    // What stands in the way, each naming its folder; empty when nothing does.
    std::string dataProblem;   // the data file was found nowhere: the program runs without devices
    std::string userProblem;   // the per-user folder cannot be used: settings are not kept
    std::string swapProblem;   // no folder for the swap file: the program cannot run
};

// The program folder serves when it holds the edition's data file and can be
// written. Otherwise the data folder is the first of the program folder and
// the candidates that holds the data file, and the per-user folders are
// "fennick" in the configuration and cache homes (the runtime folder when the
// cache home cannot be used); they are created, private to the user, when
// missing.
ProgramFolders ChooseProgramFolders(const FolderPlaces& places, const std::string& dataFileName);

// The running system's places: the executable's folder, the installed data
// folder beside it (its path relative to the program is fixed when the
// program is built) and the system's data folders, and the user's homes.
FolderPlaces SystemFolderPlaces();

}  // namespace fennick
