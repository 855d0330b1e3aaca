// The File commands of the main window: loading a data file into the device
// buffer and saving the buffer, in the formats that the current device's file
// type allows; the recent-file list; loading and saving projects; and the
// reload by stored reader kind that start-up, projects and the recent list
// share. A load that fails or is given up leaves the buffer as it was.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/device_entry.h"

namespace fennick {

// Reader kinds, stored with the path of a loaded file. What a kind reads
// depends on the file type (see ReaderFor).
inline constexpr int kKindBinary = 0;
inline constexpr int kKindHex = 1;

enum class Reader { None, Binary, Hex, AutoDetect, Jedec, Pof };
Reader ReaderFor(int fileType, int kind);

// Readers and writers of the text and fuse-map formats (the binary
// ones are the buffer's own). The modules that own them fill the table at
// start-up; an empty slot reports "not available". A reader checks the whole
// file before it changes the buffer, so a refused file leaves it as it was.
struct JedLoadResult {
    std::uint32_t checksum = 0;
    std::uint32_t blowCount = 0;
};
struct DataFileFormats {
    using RangeLoader = std::function<int(const std::string& path, std::uint64_t fileOffset, std::uint32_t bufStart)>;
    using RangeWriter = std::function<int(const std::string& path, std::uint32_t start, std::uint32_t end)>;
    RangeLoader LoadHex;      // the hex family, format told by the records
    RangeLoader LoadHexAuto;  // -1 when the file is no hex file at all
    std::function<int(const std::string& path, JedLoadResult* result)> LoadJed;
    std::function<int(const std::string& path)> LoadPof;
    std::function<int(const std::string& path, std::uint32_t start, std::uint32_t end, int hexKind)> SaveHex;
    RangeWriter SaveAscHex;
    RangeWriter SavePof;
    std::function<int(const std::string& path)> SaveJed;  // with the test vectors
};
DataFileFormats& DataFiles();
// Fills the table with the program's own readers and writers.
void BindDataFileFormats();

// What the main window shows of the file commands' results; it connects these.
struct FileCommandViews {
    std::function<void()> ShowDeviceInfo;      // the information panel
    std::function<void()> ShowChecksum;        // the checksum labels (empty: ShowChecksums)
    std::function<void()> RefreshEditors;      // editor windows after a load
    std::function<void()> RecentFilesChanged;  // rebuild both reload menus
    std::function<void()> DeviceChanged;       // repaint after a project's device
};
FileCommandViews& FileViews();
// Empties both tables and the dialog hooks (tests).
void ResetFileCommands();

// Filters of the open and save dialogs, written as "Description|patterns|...".
struct FileFilters {
    std::string open, save;
};
std::optional<FileFilters> FiltersFor(int fileType, int devType);

// The file dialogs. Filter indexes are 1-based, as the dialogs count them.
struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string filter;
    int filterIndex = 1;
    std::string defaultExt;
};
struct FileDialogChoice {
    std::string path;
    int filterIndex = 1;
};
using FileDialogFn = std::function<std::optional<FileDialogChoice>(const FileDialogRequest&)>;
std::optional<FileDialogChoice> AskFileName(const FileDialogRequest& request);
// Replaces the system's file dialog (tests script it); empty restores it.
void SetFileDialog(FileDialogFn fn);

// The project dialog: author and description, edited in place; false when
// it was not closed with OK. Tests replace it; empty restores TProject.
using ProjectDialogFn = std::function<bool(std::string& author, std::string& description)>;
void SetProjectDialog(ProjectDialogFn fn);

// Loads path with the reader of kind for the current file type: the one
// routine of the load command, the reload and the project load. With
// clearFirst a binary load fills the buffer with DefaultBufValue once the file
// is known to fit; the other readers clear it by the option themselves once
// they accept the file. Logs the path; returns 1 on success.
int LoadByKind(const std::string& path, int kind, bool clearFirst, JedLoadResult* jed = nullptr,
               Reader* used = nullptr);

// Reloads a file by its stored reader kind and refreshes the checksum; 1 on
// success (also for an empty path), -1 on failure.
int ReloadLastFile(const std::string& path, int kind, bool clearFirst = false);

// The recent-file items of both reload menus: slot texts, or a single
// "None" when all six are empty.
struct RecentItem {
    std::string caption;
    bool visible = false;
};
std::array<RecentItem, 6> RecentMenuItems();

// The commands.
void SmLoadClick();
void SmSaveClick();
void ReloadClick(int slot);
void SmLoadProjectClick();
void SmSaveProjectClick();

// A device record restored from a settings or project file becomes current
// only when every table row it names exists (the check that start-up binds
// with the current device, core/settings_file.h).
bool DeviceRowsExist(const DeviceEntry& e);

// Registers the File, log, counter and production-mode commands, and binds
// the settings file's device to the current device with that check.
void RegisterFileCommands();

}  // namespace fennick
