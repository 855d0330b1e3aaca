// The editor windows as the rest of the program reaches them: the buffer,
// fuse-map and vector editors live from their first use until exit, hidden
// when closed; the commands of the main window open them and the modal
// signature, field and table dialogs.
#pragma once

#include <cstdint>

namespace fennick {

// Registers "SmEditBuffer", "SmEditUES", "SmEditEfield", "SmEditUfield" and
// "SmVectorTest", fills the editor slots of the window links, and the refresh
// slot of the services when nobody filled it.
void RegisterEditorCommands();

// Creates the three editor windows (hidden) of a normal instance.
void CreateEditors();
// Destroys them (exit and tests).
void DestroyEditors();

// After a read or a change of the buffer: for a fuse-map device refreshes the
// fuse-map and vector editors and closes the buffer editor, otherwise redraws
// the buffer editor. User-interface thread.
void RefreshEditorsNow();

// The steps of the main window after a device was selected and at shutdown.
void SetEditorAreaTabs();
void ResetEditorViewWidth();  // the current mode, re-laid out for the device
void RefreshBufferEditor();
void CloseBufferEditor();
void UpdateFormEditFuse();
void RefreshFuseEditor();
void CloseFuseEditor();
void SetupVectorEditor(std::uint32_t lines);
void RefreshVectorEditor();
void CloseVectorEditor();
void CloseEditors();

// The buffer editor shown modally (the fuse editor's HEX button): true when
// the buffer was changed.
bool ShowEditModal();
// True for a device whose buffer is a fuse map edited in the fuse editor.
bool IsFuseEditorDevice();

}  // namespace fennick
