#include "ui/file_commands.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "buffer/checksums.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "buffer/jedec.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "catalogue/device_text.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "ui/commands.h"
#include "ui/log_report.h"
#include "ui/production_mode.h"
#include "ui/project_dialog.h"

namespace fennick {

namespace {

// Message numbers of the file commands.
constexpr int kMsgFileLoading = 173;
constexpr int kMsgFileLoadSuccess = 174;
constexpr int kMsgFileSaving = 176;
constexpr int kMsgFileSaveSuccess = 177;
constexpr int kMsgProjectLoaded = 178;
constexpr int kMsgProjectSaved = 179;
constexpr int kMsgFileLoadFail = 190;
constexpr int kMsgFileNotFound = 191;
constexpr int kMsgIllegalProject = 192;
constexpr int kMsgUnableToOpen = 306;
constexpr int kMsgFileTypeInvalid = 307;
constexpr int kMsgFileChecksum = 310;

// Reader of each kind by file type: type 31 offers auto-detect as kind 2,
// type 95 POF; every other type reads JEDEC as kind 2 and POF as kind 3.
struct ReaderRow {
    int fileType;  // 0: any other type
    Reader kinds[4];
};
constexpr ReaderRow kReaders[] = {
    {31, {Reader::Binary, Reader::Hex, Reader::AutoDetect, Reader::None}},
    {95, {Reader::Binary, Reader::Hex, Reader::Pof, Reader::None}},
    {0, {Reader::Binary, Reader::Hex, Reader::Jedec, Reader::Pof}},
};

// Filters by file type: open and save.
struct FilterRow {
    int fileType;
    const char* open;
    const char* save;
};
constexpr FilterRow kFilters[] = {
    {31,
     "Binary File(*.*)|*.*;|All Hex File(*.hex,*.prg,*.s0,*.s1,*.s2,*.s3,*.s19,*.tek,*.asc)|*.hex;*.prg;*.s0;*.s1;*.s2;"
     "*.s3;*.s19;*.tek;*.asc;|AutoDetect(*.*)|*.*",
     "Binary File(*.*)|*.*;|Intel Hex File(*.hex)|*.hex;|Motorola Hex File(*.s0;*.s1;*.s2;*s19)|*.s0;*.s1;*.s2;*s19;|"
     "Tektronix Hex File(*.hex;*.tek)|*.hex;*.tek;|Asc File|*.asc;"},
    {95,
     "Binary File(*.*)|*.*;|All Hex File(*.hex,*.prg,*.s0,*.s1,*.s2,*.s3,*.s19,*.tek,*.asc)|*.hex;*.prg;*.s0;*.s1;*.s2;"
     "*.s3;*.s19;*.tek;*.asc;|Pof File(*.pof)|*.pof",
     "Binary File|*.*;|Intel Hex File|*.hex;|Motorola Hex File|*.s0,*.s1,*.s2,*.s3,*.s19;|Tektronix Hex "
     "File|*.hex,*.tek;|Asc File|*.asc;|Pof File|*.pof"},
    {32, "Jed File(*.jed)|*.jed", "Jed File(*.jed)|*.jed"},
    {64, "Pof File(*.pof)|*.pof", "Pof File(*.pof)|*.pof"},
};
constexpr const char* kPrgFilter = "Prg File(*.prg)|*.prg";
constexpr const char* kIntelHexFilter = "Intel Hex File(*.hex)|*.hex";
constexpr const char* kProjectFilter = "Project File(*.prj)|*.prj";
constexpr const char* kProjectExt = "prj";

// Algorithm 427 keeps 128 bytes beyond the device range that a binary or hex
// save must carry along.
constexpr std::uint32_t kAlgoWithTail = 427;
constexpr std::uint32_t kTailBytes = 128;

// The kind each single-format type loads with.
int FixedKind(int fileType) {
    switch (fileType) {
        case 32:
            return 2;
        case 64:
            return 3;
        default:
            return kKindHex;  // 128
    }
}

bool FilterChosen(int fileType) { return fileType == 31 || fileType == 95; }

DataFileFormats formats;
FileCommandViews views;
FileDialogFn fileDialog;
ProjectDialogFn projectDialog;
FileFilters lastFilters;

void Call(const std::function<void()>& f) {
    if (f) f();
}

std::uint32_t WholeBufferEnd() { return static_cast<std::uint32_t>(std::uint64_t(BufPageCnt) * kBufPageSize - 1); }

// "Description|patterns|..." to the dialog's "Description (patterns)" list.
QStringList DialogFilters(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QRegularExpression("[;,]"), Qt::SkipEmptyParts);
        // "*.*" means every file; here it would pass over names without a dot.
        patterns.replaceInStrings(QRegularExpression("^\\*\\.\\*$"), QStringLiteral("*"));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(' '));
    }
    return out;
}

// The folder the file dialogs open in: the last one a dialog was confirmed
// in, or else the folder of the current data file (which the settings keep
// across runs), or else, for a project of an installed program, the user's
// own folder beside the settings, or else the working folder.
QString lastFolder;

QString StartFolder(const FileDialogRequest& r) {
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) return lastFolder;
    if (!CurFileName.empty()) {
        const QFileInfo file(QString::fromStdString(CurFileName));
        if (file.dir().exists()) return file.absolutePath();
    }
    if (r.defaultExt == kProjectExt && !UserFolder.empty() && UserFolder != LibraryPath &&
        QFileInfo(QString::fromStdString(UserFolder)).isDir())
        return QString::fromStdString(UserFolder);
    return QDir::currentPath();
}

// Wide enough for the detail view's name, size, type and date columns.
constexpr QSize kFileDialogSize{860, 500};

std::optional<FileDialogChoice> SystemFileDialog(const FileDialogRequest& r) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(r.title), StartFolder(r));
    QSize size = kFileDialogSize;
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size.expandedTo(dialog.minimumSizeHint()));
    // The detail view's columns are laid out for a small window: once a folder
    // is listed, size, type and date take the width of their texts and the
    // name the rest, so that none is cut short.
    if (auto* tree = dialog.findChild<QTreeView*>()) {
        auto fit = [tree] {
            QHeaderView* header = tree->header();
            int others = 0;
            for (int c = 1; c < header->count(); ++c) {
                tree->resizeColumnToContents(c);
                others += header->sectionSize(c);
            }
            constexpr int kLeastNameWidth = 160;
            header->resizeSection(0, std::max(kLeastNameWidth, tree->viewport()->width() - others));
        };
        // Once the dialog is laid out, and again when the folder's entries are in.
        QTimer::singleShot(0, tree, fit);
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, fit);
    }
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters = DialogFilters(r.filter);
    dialog.setNameFilters(filters);
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) dialog.selectNameFilter(filters[r.filterIndex - 1]);
    // "*.*" asks for no particular extension.
    if (!r.defaultExt.empty() && r.defaultExt != "*.*") dialog.setDefaultSuffix(QString::fromStdString(r.defaultExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    FileDialogChoice c;
    c.path = dialog.selectedFiles().first().toStdString();
    lastFolder = QFileInfo(dialog.selectedFiles().first()).absolutePath();
    c.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (c.filterIndex < 1) c.filterIndex = 1;
    return c;
}

bool AskProject(std::string& author, std::string& description) {
    return projectDialog ? projectDialog(author, description) : TProject::Edit(author, description);
}

// The binary reader writes the file straight into the buffer, so the files
// that it refuses are refused here first, before the buffer is cleared: an
// empty file, an offset at or past its end, data beyond the 2 GB buffer.
// Gives the address whose page the load makes present (the one after the
// last byte, as the reader takes it).
std::optional<std::uint32_t> BinaryLoadTop(const std::string& path) {
    auto size = FileSize(path);
    if (!size || *size == 0 || LoadFileOffset >= *size) return std::nullopt;
    std::uint64_t end = std::uint64_t{LoadBufStart} + (*size - LoadFileOffset);
    if (end > kBufAddressLimit) return std::nullopt;
    return static_cast<std::uint32_t>(std::min(end, kBufAddressLimit - 1));
}

int LoadBinary(const std::string& path, bool clearFirst) {
    if (clearFirst) {
        if (auto top = BinaryLoadTop(path)) {
            // The pages that the file reaches come first, so that a swap file
            // that cannot grow fails the load before anything is cleared.
            const std::uint32_t end = WholeBufferEnd();
            if (SetBufPage(*top) != kSuccess || FillBuf(0, end, DefaultBufValue) != kSuccess) return kFailure;
        }
    }
    return LoadBinFile(path, LoadFileOffset, LoadBufStart);
}

int NotAvailable(const char* what) {
    LogPrintf("-%s", NotAvailableText(what));
    return kFailure;
}

// Runs one reader. The auto-detect kind tries the hex family and, when the
// file is no hex file, reads it as binary. The other readers check the whole
// file before they change the buffer, and clear it themselves (when the
// option asks for it) once they accept the file.
int RunReader(Reader reader, const std::string& path, bool clearFirst, JedLoadResult* jed) {
    switch (reader) {
        case Reader::Binary:
            return LoadBinary(path, clearFirst);
        case Reader::Hex:
            return formats.LoadHex(path, LoadFileOffset, LoadBufStart);
        case Reader::AutoDetect: {
            DbgPrintf("Auto Detect File Open");
            int r = formats.LoadHexAuto(path, LoadFileOffset, LoadBufStart);
            if (r != kFailure) return r;
            DbgPrintf("Auto Detect Bin Open");
            LogPrintf("File Type: Binary");
            return LoadBinary(path, clearFirst);
        }
        case Reader::Jedec: {
            JedLoadResult local;
            return formats.LoadJed(path, jed ? jed : &local);
        }
        case Reader::Pof:
            return formats.LoadPof(path);
        case Reader::None:
            break;
    }
    return kFailure;
}

bool ReaderPresent(Reader reader) {
    switch (reader) {
        case Reader::Hex:
            return bool(formats.LoadHex);
        case Reader::AutoDetect:
            return bool(formats.LoadHexAuto);
        case Reader::Jedec:
            return bool(formats.LoadJed);
        case Reader::Pof:
            return bool(formats.LoadPof);
        default:
            return true;
    }
}

const char* ReaderName(Reader reader) {
    switch (reader) {
        case Reader::Hex:
            return "Hex file reader";
        case Reader::AutoDetect:
            return "Hex file reader";
        case Reader::Jedec:
            return "JEDEC file reader";
        case Reader::Pof:
            return "POF file reader";
        default:
            return "File reader";
    }
}

void LogJedecSums(const JedLoadResult& jed) {
    if (svChecksum32.Get())
        LogPrintf("-%s : %08Xh", MsgText(kMsgFileChecksum), jed.checksum);
    else
        LogPrintf("-%s : %04Xh", MsgText(kMsgFileChecksum), jed.checksum & 0xFFFF);
    LogPrintf("-Blow Count : %lu", static_cast<unsigned long>(jed.blowCount));
}

// The newest file goes to slot 0; slot 5 is dropped. A path too long for a
// slot stays out of the list (a cut path must never be reloaded).
void PushRecent(const std::string& path, int kind) {
    if (path.size() > kPathSlotMaxLength) return;
    for (int i = kRecentFileCount - 1; i > 0; --i) {
        auto from = RecentFileSlot(i - 1).Get();
        auto to = RecentFileSlot(i).Get();
        std::copy(from.begin(), from.end(), to.begin());
    }
    WritePathSlot(RecentFileSlot(0).Get(), path, kind);
}

// The checksum of the device range, the information panel and the labels.
void AfterChecksum() {
    CalcChecksum(BufStart, BufEnd);
    Call(views.ShowDeviceInfo);
    if (views.ShowChecksum)
        views.ShowChecksum();
    else
        ShowChecksums(1);
}

}  // namespace

std::optional<FileDialogChoice> AskFileName(const FileDialogRequest& r) {
    return fileDialog ? fileDialog(r) : SystemFileDialog(r);
}

DataFileFormats& DataFiles() { return formats; }
FileCommandViews& FileViews() { return views; }

void ResetFileCommands() {
    formats = DataFileFormats{};
    views = FileCommandViews{};
    fileDialog = {};
    projectDialog = {};
    lastFolder.clear();
}

void SetFileDialog(FileDialogFn fn) { fileDialog = std::move(fn); }
void SetProjectDialog(ProjectDialogFn fn) { projectDialog = std::move(fn); }

Reader ReaderFor(int fileType, int kind) {
    if (kind < 0 || kind > 3) return Reader::None;
    for (const auto& row : kReaders)
        if (row.fileType == fileType || row.fileType == 0) return row.kinds[kind];
    return Reader::None;
}

std::optional<FileFilters> FiltersFor(int fileType, int devType) {
    if (fileType == 128) {
        const char* f = devType == 1 ? kPrgFilter : kIntelHexFilter;
        return FileFilters{f, f};
    }
    for (const auto& row : kFilters)
        if (row.fileType == fileType) return FileFilters{row.open, row.save};
    return std::nullopt;
}

int LoadByKind(const std::string& path, int kind, bool clearFirst, JedLoadResult* jed, Reader* used) {
    Reader reader = ReaderFor(CurDev.FileType, kind);
    if (used) *used = reader;
    int r = kFailure;
    if (reader == Reader::None) {
        LogMsgNo(kMsgFileTypeInvalid);
    } else if (!ReaderPresent(reader)) {
        NotAvailable(ReaderName(reader));
    } else if (!ReadFilePrefix(path, 1)) {
        LogMsgNo(kMsgUnableToOpen);
    } else {
        r = RunReader(reader, path, clearFirst, jed);
    }
    LogPrintf("%s", path);
    return r;
}

int ReloadLastFile(const std::string& path, int kind, bool clearFirst) {
    if (path.empty()) {
        AfterChecksum();
        return kSuccess;
    }
    int r = kFailure;
    Reader used = Reader::None;
    JedLoadResult jed;
    if (!FileExists(path)) {
        LogMsgNo(kMsgFileNotFound);
        if (Svc().BeepResult) Svc().BeepResult(kFailure);
    } else {
        LogMsgNo(kMsgFileLoading);
        r = LoadByKind(path, kind, clearFirst, &jed, &used);
        if (r == kSuccess) {
            LogMsgNo(kMsgFileLoadSuccess);
            Ui().SetProgress(100);
        } else {
            LogMsgNo(kMsgFileLoadFail);
        }
    }
    AfterChecksum();
    Ui().SetProgress(100);
    if (DevType == 1 && used == Reader::Jedec && r == kSuccess) LogJedecSums(jed);
    return r;
}

std::array<RecentItem, 6> RecentMenuItems() {
    std::array<RecentItem, 6> items;
    bool any = false;
    for (int i = 0; i < kRecentFileCount; ++i) {
        StoredPath p = ReadPathSlot(RecentFileSlot(i).Get());
        items[i] = {p.path, !p.path.empty()};
        any = any || items[i].visible;
    }
    if (!any) items[0] = {"None", true};
    return items;
}

namespace {

std::optional<FileFilters> SetFileFilters() {
    if (auto f = FiltersFor(CurDev.FileType, DevType)) lastFilters = *f;
    return lastFilters;
}

}  // namespace

void SmLoadClick() {
    int type = CurDev.FileType;
    FileFilters filters = *SetFileFilters();
    FileDialogRequest req{false, "Open", filters.open, FilterChosen(type) ? svLoadFilterIdx.Get() + 1 : 1, "*.*"};
    auto choice = AskFileName(req);
    if (!choice) return;

    int kind = FixedKind(type);
    if (FilterChosen(type)) {
        kind = choice->filterIndex - 1;
        svLoadFilterIdx.Set(static_cast<std::uint16_t>(kind));
    }
    ResetProgress();
    LogMsgNo(kMsgFileLoading);
    JedLoadResult jed;
    if (LoadByKind(choice->path, kind, svBufClearBeforeLoad.Get() != 0, &jed) == kSuccess) {
        PushRecent(choice->path, kind);
        CurFileName = choice->path;
        CurFileKind = kind;
        Call(views.RecentFilesChanged);
        LogMsgNo(kMsgFileLoadSuccess);
        AfterChecksum();
        Ui().SetProgress(100);
        if (type == 32) LogJedecSums(jed);
    }
    Call(views.RefreshEditors);
}

void SmSaveClick() {
    int type = CurDev.FileType;
    FileFilters filters = *SetFileFilters();
    FileDialogRequest req{true, "Save", filters.save, FilterChosen(type) ? svSaveFilterIdx.Get() + 1 : 1, ""};
    auto choice = AskFileName(req);
    if (!choice) return;
    LogMsgNo(kMsgFileSaving);

    const std::string& path = choice->path;
    int r = kFailure;
    auto range = [&](const std::function<int(const std::string&, std::uint32_t, std::uint32_t)>& writer,
                     std::uint32_t end,
                     const char* what) { return writer ? writer(path, SaveBufStart, end) : NotAvailable(what); };
    auto hex = [&](int hexKind, std::uint32_t end) {
        return formats.SaveHex ? formats.SaveHex(path, SaveBufStart, end, hexKind) : NotAvailable("Hex file writer");
    };
    if (FilterChosen(type)) {
        int index = choice->filterIndex - 1;
        svSaveFilterIdx.Set(static_cast<std::uint16_t>(index));
        std::uint32_t end = SaveBufEnd + (CurDev.Algo == kAlgoWithTail ? kTailBytes : 0);
        switch (index) {
            case 0:
                r = SaveBinFile(path, SaveBufStart, end);
                break;
            case 1:
            case 2:
            case 3:
                r = hex(index, end);
                break;
            case 4:
                r = range(formats.SaveAscHex, end, "ASCII hex file writer");
                break;
            case 5:
                if (type == 95) {
                    r = range(formats.SavePof, end, "POF file writer");
                    break;
                }
                [[fallthrough]];
            default:
                LogMsgNo(kMsgFileTypeInvalid);
        }
    } else if (type == 32) {
        r = formats.SaveJed ? formats.SaveJed(path) : NotAvailable("JEDEC file writer");
    } else if (type == 64) {
        r = range(formats.SavePof, SaveBufEnd, "POF file writer");
    } else if (type == 128) {
        r = hex(1, SaveBufEnd);
    } else {
        LogMsgNo(kMsgFileTypeInvalid);
    }
    if (r == kSuccess) {
        SavedFileName = path;
        LogMsgNo(kMsgFileSaveSuccess);
        ResetProgress();
    }
}

void ReloadClick(int slot) {
    if (slot < 0 || slot >= kRecentFileCount) return;
    StoredPath stored = ReadPathSlot(RecentFileSlot(slot).Get());
    if (stored.path.empty()) return;
    bool clear = FileExists(stored.path) && svBufClearBeforeLoad.Get() != 0;
    if (ReloadLastFile(stored.path, stored.kind, clear) == kSuccess) {
        CurFileName = stored.path;
        CurFileKind = stored.kind;
        Call(views.ShowDeviceInfo);
    }
    Call(views.RefreshEditors);
}

void SmLoadProjectClick() {
    auto choice = AskFileName({false, "Open Project", kProjectFilter, 1, kProjectExt});
    if (!choice) return;
    // The record keeps production mode and the password across the load.
    if (LoadCfgFile(choice->path, CfgKind::Project) != kCfgOk) {
        LogMsgNo(kMsgIllegalProject);
        LogPrintf("-%s", LastCfgError());
        return;
    }
    LogPrintf("Author : %s", ProjectTextToUtf8(AuthorText));
    LogPrintf("Description : %s", ProjectTextToUtf8(DescText));
    LogMsgNo(kMsgProjectLoaded);
    SetCurDev(CurDevEntry, kSelAddHistory);
    Call(views.DeviceChanged);
    bool clear = svBufClearBeforeLoad.Get() != 0;
    if (clear && CurFileName.empty()) FillBuf(0, WholeBufferEnd(), DefaultBufValue);
    ReloadLastFile(CurFileName, CurFileKind, clear);
    Call(views.RefreshEditors);
}

void SmSaveProjectClick() {
    auto choice = AskFileName({true, "Save Project", kProjectFilter, 1, kProjectExt});
    if (!choice) return;
    std::string author = AuthorText, desc = DescText;
    if (!AskProject(author, desc)) return;
    AuthorText = author;
    DescText = desc;
    if (SaveCfgFile(choice->path, CfgKind::Project) == kCfgOk)
        LogMsgNo(kMsgProjectSaved);
    else
        LogPrintfRed("-Project file not saved: %s", LastCfgError());
}

bool DeviceRowsExist(const DeviceEntry& e) {
    return e.Mfg < kMfgCount && e.AdtNo < kAdapterCount && (e.Adt3No < kAdapter3Count || e.Adt3No == kNoAdapter3) &&
           !MethodName(e.PollMode).empty() && PackageRow(e.PinStyle) != nullptr;
}

namespace {

ReportDevice CurrentReportDevice() {
    ReportDevice d;
    d.product = ModelName;  // model 2 has no name of its own and keeps the one before
    d.maker = MfgNameText(CurDevEntry.Mfg);
    d.name = CurDevName;
    d.kind = CurDevEntry.Kind;
    d.size = CurDevEntry.Size;
    d.dataWidth = CurDevEntry.DataWidth;
    if (const PinInfoRow* row = PackageRow(CurDevEntry.PinStyle)) {
        d.packageKind = PkgKindText(row->PkgKind);
        d.pinCount = row->PinCount;
    }
    if (CurDevEntry.AdtNo != 0) d.adapter = AdapterTextOrNone(CurDevEntry.AdtNo);
    return d;
}

}  // namespace

void BindDataFileFormats() {
    formats.LoadHex = [](const std::string& p, std::uint64_t offset, std::uint32_t start) {
        return LoadHexFile(p, static_cast<std::uint32_t>(offset), start, CurFileDevice());
    };
    formats.LoadHexAuto = [](const std::string& p, std::uint64_t offset, std::uint32_t start) {
        return LoadHexFileAuto(p, static_cast<std::uint32_t>(offset), start, CurFileDevice());
    };
    formats.LoadJed = [](const std::string& p, JedLoadResult* r) {
        return LoadJedFile(p, CurFileDevice(), r->checksum, r->blowCount);
    };
    formats.LoadPof = Pof2Jed;
    formats.SaveHex = [](const std::string& p, std::uint32_t start, std::uint32_t end, int kind) {
        return SaveBufHex(p, start, end, kind, CurFileDevice());
    };
    formats.SaveAscHex = SaveBufAscHex;
    // The POF writer takes the whole fuse map of the device.
    formats.SavePof = [](const std::string& p, std::uint32_t, std::uint32_t) {
        return SavePofFile(p, CurFileDevice());
    };
    formats.SaveJed = [](const std::string& p) { return SaveJedFile(p, CurFileDevice(), VectorBuf); };
}

void RegisterFileCommands() {
    BindDataFileFormats();
    BindCfgDevice({&CurDevEntry, &CurDevName, DeviceRowsExist});
    SetReportDeviceSource(CurrentReportDevice);
    // The main window's panel and editors, until it connects its own views.
    if (!views.ShowDeviceInfo)
        views.ShowDeviceInfo = [] {
            if (Svc().ShowDeviceInfo) Svc().ShowDeviceInfo();
        };
    if (!views.RefreshEditors)
        views.RefreshEditors = [] {
            if (Svc().RefreshEditors) Svc().RefreshEditors();
        };
    RegisterCommand("SmLoad", SmLoadClick);
    RegisterCommand("SmSave", SmSaveClick);
    RegisterCommand("SmLoadProject", SmLoadProjectClick);
    RegisterCommand("SmSaveProject", SmSaveProjectClick);
    for (int i = 0; i < kRecentFileCount; ++i) {
        RegisterCommand("Reload" + std::to_string(i), [i] { ReloadClick(i); });
        RegisterCommand("ReloadButton" + std::to_string(i), [i] { ReloadClick(i); });
    }
    RegisterLogCommands();
    RegisterProductionCommands();
}

}  // namespace fennick
