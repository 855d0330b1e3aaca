// What the main window, start-up and the product selection need from the
// modules beside them: the settings file, messages, the catalogue, the buffer,
// the checksums and the editor windows. app/ fills these at start-up; an
// empty slot means the piece is not built in this program, and the caller
// either reports "not available" or, for a window that does not exist, skips
// it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/device_entry.h"

namespace fennick {

struct WindowLinks {
    // Work areas: 1, or -1 after their own failure box.
    std::function<int()> AllocBuffers;
    std::function<void()> FreeBuffers;

    // Settings and project files (0 success or an error code) and the device
    // area of a programmer model's block of the settings record.
    std::function<int(const std::string& path, int project)> LoadCfgFile;
    std::function<int(const std::string& path, int project)> SaveCfgFile;
    std::function<void(std::uint32_t blockDeviceOffset)> SaveCfgDevice;
    std::function<void(std::uint32_t blockDeviceOffset)> LoadCfgDevice;

    // Messages and languages.
    std::function<std::string(int n)> MsgText;
    std::function<void(int choice)> SetLangId;  // 0 auto, 1 English, 2 Korean, 3 Japanese
    std::function<std::string()> LangFontName;

    // Catalogue and the current device.
    std::function<int()> LoadDevList;
    std::function<void()> RegisterDevices;
    std::function<void(const DeviceEntry& entry, int flags)> SetCurDev;
    std::function<std::string(int adapter)> AdapterName;   // "" for none
    std::function<std::string(int adapter)> Adapter3Name;  // model 3's table
    std::function<std::string(int package)> PackageKindName;
    std::function<int(int package)> PackagePinCount;

    // Buffer and data files.
    std::function<int(std::uint32_t start, std::uint32_t end, std::uint8_t value)> FillBuf;
    std::function<int(const std::string& fileName)> ReloadLastFile;
    std::function<int(const std::string& fileName)> LoadJedVectors;  // gang child: vectors only
    std::function<int()> LoadPgStruct;  // gang child: the parameters its gang window wrote
    std::function<void()> RebuildRecentMenus;

    // Checksums: compute over the range (1 success), show the labels, and
    // whether the current device keeps a checksum of its own.
    std::function<int(std::uint32_t start, std::uint32_t end)> CalcChecksum;
    std::function<void(int mode)> ShowChecksums;
    std::function<bool()> HasDeviceChecksum;

    // Engineering marker in the settings record.
    std::function<bool()> IsEngMode;

    // Windows beside the main window (the buffer, fuse-map and vector editors,
    // the engineering test window). Empty when the window does not exist.
    std::function<void()> CreateEditors;
    std::function<void()> CloseBufferEditor;
    std::function<void()> RefreshBufferEditor;
    std::function<void()> CloseFuseEditor;
    std::function<void()> RefreshFuseEditor;
    std::function<void()> UpdateFuseEditor;
    std::function<void()> CloseVectorEditor;
    std::function<void()> RefreshVectorEditor;
    std::function<void(std::uint32_t count)> SetupVectorEditor;
    std::function<void()> SetEditorAreaTabs;
    std::function<void()> ResetEditorViewWidth;
    std::function<void()> CreateTestWindow;
    std::function<bool()> TestWindowVisible;
    std::function<void(bool show)> ShowTestWindow;
};

WindowLinks& Links();
// Empties every slot (tests).
void ResetLinks();

// Message n through the message table when it is linked; otherwise the
// English text of the few messages the main window uses itself.
std::string Msg(int n);

}  // namespace fennick
