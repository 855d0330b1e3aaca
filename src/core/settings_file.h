// The settings file and project files: both are the whole 65,536-byte
// settings record, written as one image. The reader checks a file in a
// scratch image and takes it over only when it is sound, so a refused file
// never touches the live record; the writer replaces the file atomically.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/device_entry.h"
#include "core/sv_record.h"

namespace fennick {

enum class CfgKind { Settings = 0, Project = 1 };

// Result codes of LoadCfgFile and SaveCfgFile.
inline constexpr int kCfgOk = 0;
inline constexpr int kCfgCannotOpen = 41;
inline constexpr int kCfgCannotRead = 39;
inline constexpr int kCfgWrongHeader = 48;
inline constexpr int kCfgCannotCreate = 38;
inline constexpr int kCfgCannotWrite = 49;

inline constexpr const char* kSettingsMagic = "BWR Config File k  Rev";
inline constexpr const char* kProjectMagic = "BWR Project File k Rev";

int LoadCfgFile(const std::string& path, CfgKind kind);
int SaveCfgFile(const std::string& path, CfgKind kind);
// The cause of the last failed load or save, naming the file.
const std::string& LastCfgError();
// Shows a failed save of the settings file in a warning box.
void ReportCfgSaveError(const std::string& path, int code);

// The device that a model block stores: the current device's record and name,
// which belong to the catalogue. Start-up binds them; until then (and in
// tests) a pair owned here stands in. The check decides whether a restored
// record may become current; a refused one is dropped (empty name), so that
// start-up falls back to the first device of the list.
struct CfgDeviceBinding {
    DeviceEntry* entry = nullptr;
    std::string* name = nullptr;
    std::function<bool(const DeviceEntry&)> accept;
};
void BindCfgDevice(const CfgDeviceBinding& binding);
DeviceEntry& CfgDeviceEntry();
std::string& CfgDeviceName();
// The checks that need no catalogue: kind, file type and package row.
bool DeviceRecordPlausible(const DeviceEntry& e);

// A model block's device area (block offset +50): the 96-byte record, then at
// +150 the name, zero-terminated in 56 bytes.
inline constexpr std::size_t kCfgDeviceAreaSize = 206;
void SaveCfgDevice(std::span<std::uint8_t, kCfgDeviceAreaSize> area);
// True when the area holds a whole, non-empty name and a record that passes
// the checks.
bool CfgDeviceAcceptable(std::span<const std::uint8_t, kCfgDeviceAreaSize> area);
// Takes the record and name into the bound device and returns true. A
// refused or empty area gives an empty record and name and returns false, so
// that the caller falls back to the first device of the list. A project whose
// device is refused is refused whole.
bool LoadCfgDevice(std::span<const std::uint8_t, kCfgDeviceAreaSize> area);
std::span<std::uint8_t, kCfgDeviceAreaSize> CfgDeviceArea(int model, SvImage& img = SvRecord);

// A data-file path slot: the path and the reader kind. An unterminated slot,
// whose path may have been cut, reads as empty.
struct StoredPath {
    std::string path;
    int kind = 0;
};
StoredPath ReadPathSlot(std::span<const std::uint8_t> slot);
// Stores path and kind; a path too long for the slot leaves it empty and
// returns false.
bool WritePathSlot(std::span<std::uint8_t> slot, const std::string& path, int kind);

}  // namespace fennick
