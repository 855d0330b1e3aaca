// What the main window, start-up and the product selection need from windows
// and files that other modules provide: the editor windows, the engineering
// test window and a gang child's vector and parameter files. app/ fills these
// at start-up; an empty slot means that the window does not exist (and is
// skipped) or the step has nothing to do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fennick {

struct WindowLinks {
    // Gang child: the test vectors of the last data file, and the parameters
    // its gang window wrote.
    std::function<int(const std::string& fileName)> LoadJedVectors;
    std::function<int()> LoadPgStruct;

    // The buffer, fuse-map and vector editors.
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

    // The engineering test window (also the view of the debug trace).
    std::function<void()> CreateTestWindow;
    std::function<bool()> TestWindowVisible;
    std::function<void(bool show)> ShowTestWindow;

    // What the caption adds while the ports lead to the simulated programmer.
    std::function<std::string()> CaptionNote;
    // After a product change while the ports lead to the simulated programmer:
    // puts the programmers of the model now in HwModel on them.
    std::function<void()> SimulateModel;
};

WindowLinks& Links();
// Empties every slot (tests).
void ResetLinks();

}  // namespace fennick
