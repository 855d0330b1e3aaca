#include "ui/editors/editor_windows.h"

#include <QApplication>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "ui/commands.h"
#include "ui/editors/buffer_editor.h"
#include "ui/editors/fuse_editor.h"
#include "ui/editors/signature_dialogs.h"
#include "ui/editors/vector_editor.h"
#include "ui/qt_frontend.h"
#include "ui/window_links.h"

namespace fennick {

namespace {

constexpr std::uint32_t kDevFlagFuseMap = 1u << 3;

void ShowWindow(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

TFormEdit& BufferEditor() {
    if (!FormEdit) FormEdit = new TFormEdit;
    return *FormEdit;
}
TFormEditFuse& FuseEditor() {
    if (!FormEditFuse) FormEditFuse = new TFormEditFuse;
    return *FormEditFuse;
}
TFormEditVector& VectorEditor() {
    if (!FormEditVector) FormEditVector = new TFormEditVector;
    return *FormEditVector;
}

QWidget* DialogParent() { return QApplication::activeWindow(); }

}  // namespace

bool IsFuseEditorDevice() { return (CurDev.DevFlags & kDevFlagFuseMap) != 0; }

void CreateEditors() {
    if (AutoMode) return;
    BufferEditor();
    FuseEditor();
    VectorEditor();
}

void DestroyEditors() {
    delete FormEdit;
    delete FormEditFuse;
    delete FormEditVector;
    FormEdit = nullptr;
    FormEditFuse = nullptr;
    FormEditVector = nullptr;
}

void RefreshEditorsNow() {
    if (IsFuseEditorDevice()) {
        CloseBufferEditor();
        RefreshFuseEditor();
        RefreshVectorEditor();
    } else {
        RefreshBufferEditor();
    }
}

void SetEditorAreaTabs() {
    if (FormEdit) FormEdit->SetAreaTabs();
}
void ResetEditorViewWidth() {
    if (FormEdit) FormEdit->SetViewWidth(FormEdit->ViewMode(), true);
}
void RefreshBufferEditor() {
    if (FormEdit) FormEdit->ScrollRows(0);
}
void CloseBufferEditor() {
    if (FormEdit && FormEdit->isVisible()) FormEdit->close();
}
void UpdateFormEditFuse() {
    if (!FormEditFuse) return;
    FormEditFuse->SetupGrid(true);
}
void RefreshFuseEditor() {
    if (FormEditFuse) FormEditFuse->RefreshGrid();
}
void CloseFuseEditor() {
    if (FormEditFuse && FormEditFuse->isVisible()) FormEditFuse->close();
}
void SetupVectorEditor(std::uint32_t lines) {
    if (FormEditVector) FormEditVector->SetupVectors(lines);
}
void RefreshVectorEditor() {
    if (FormEditVector) FormEditVector->RefreshGrid();
}
void CloseVectorEditor() {
    if (FormEditVector && FormEditVector->isVisible()) FormEditVector->close();
}
void CloseEditors() {
    CloseBufferEditor();
    CloseFuseEditor();
    CloseVectorEditor();
}

bool ShowEditModal() { return BufferEditor().ShowEditModal(); }

void RegisterEditorCommands() {
    RegisterCommand("SmEditBuffer", [] {
        if (IsFuseEditorDevice())
            ShowWindow(&FuseEditor());
        else
            ShowWindow(&BufferEditor());
    });
    RegisterCommand("SmEditUES", [] { ShowFormEditUes(DialogParent()); });
    RegisterCommand("SmEditEfield", [] { ShowFormEditField(0, DialogParent()); });
    RegisterCommand("SmEditUfield", [] { ShowFormEditField(1, DialogParent()); });
    RegisterCommand("SmVectorTest", [] { ShowWindow(&VectorEditor()); });
    // The worker calls the slot after a read: the editors are redrawn on the
    // user-interface thread. The main window fills it when it is there.
    if (!Svc().RefreshEditors) Svc().RefreshEditors = [] { PostToUi(RefreshEditorsNow); };

    auto& l = Links();
    l.CreateEditors = CreateEditors;
    l.CloseBufferEditor = CloseBufferEditor;
    l.RefreshBufferEditor = RefreshBufferEditor;
    l.CloseFuseEditor = CloseFuseEditor;
    l.RefreshFuseEditor = RefreshFuseEditor;
    l.UpdateFuseEditor = UpdateFormEditFuse;
    l.CloseVectorEditor = CloseVectorEditor;
    l.RefreshVectorEditor = RefreshVectorEditor;
    l.SetupVectorEditor = SetupVectorEditor;
    l.SetEditorAreaTabs = SetEditorAreaTabs;
    l.ResetEditorViewWidth = ResetEditorViewWidth;
}

}  // namespace fennick
