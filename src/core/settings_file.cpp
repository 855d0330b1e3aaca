#include "core/settings_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/frontend.h"
#include "core/log.h"
#include "core/password.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"

namespace fennick {
namespace {

constexpr std::size_t kMagicLength = 22;
constexpr std::size_t kProjectMagicChecked = 16;  // "BWR Project File"
constexpr std::size_t kPackageRows = 1008;

// Old layout: option bytes that lived in the block at 137 and their present
// places.
struct Migration {
    std::uint32_t from;
    SvField<std::uint8_t> to;
};
constexpr Migration kMigrations[] = {
    {138, svBufClearBeforeLoad}, {139, svBlankBeforePgm}, {140, svVfyAfterRd},
    {141, svVfyAfterPgm},        {146, svByteSwap},       {147, svInsertTest},
};

std::string lastError;

DeviceEntry standInEntry;
std::string standInName;
CfgDeviceBinding binding{&standInEntry, &standInName, {}};

std::string SlotText(std::span<const std::uint8_t> slot) {
    const auto* p = reinterpret_cast<const char*>(slot.data());
    return std::string(p, strnlen(p, slot.size()));
}

// A whole-text slot is taken only when it ends inside the slot; a text that
// fills it may have been cut.
bool TerminatedText(std::span<const std::uint8_t> slot, std::string* out) {
    const auto* p = reinterpret_cast<const char*>(slot.data());
    std::size_t n = strnlen(p, slot.size());
    if (n == slot.size()) return false;
    *out = std::string(p, n);
    return true;
}

// Raw text of at most slot-size bytes, zero-filled (the project texts use the
// whole slot; their in-memory copies carry one byte more for the zero).
void StoreRawText(std::span<std::uint8_t> slot, const std::string& text) {
    std::fill(slot.begin(), slot.end(), 0);
    std::memcpy(slot.data(), text.data(), std::min(text.size(), slot.size()));
}

// Stores a whole text, or nothing when it does not fit (a cut folder or file
// name must never be read back as if it were whole).
void StoreWholeText(SvText field, const std::string& text, SvImage& img) {
    field.Set(text.size() < field.size ? text : std::string(), img);
}

template <typename T>
bool InRange(T v, T lo, T hi) {
    return v >= lo && v <= hi;
}

void WriteHeader(CfgKind kind, SvImage& img) {
    std::string header =
        std::string(kind == CfgKind::Project ? kProjectMagic : kSettingsMagic) + kVersionText + ". \x1A";
    auto slot = img.Span(svHeaderText.offset, header.size() + 1);
    std::memcpy(slot.data(), header.data(), header.size());
    slot[header.size()] = 0;
}

bool HeaderMatches(const SvImage& img, CfgKind kind) {
    const char* magic = kind == CfgKind::Project ? kProjectMagic : kSettingsMagic;
    std::size_t n = kind == CfgKind::Project ? kProjectMagicChecked : kMagicLength;
    return std::memcmp(img.bytes.data(), magic, n) == 0;
}

// Mirrored header bytes into their globals. A value out of its range keeps
// the global as it was.
void SpreadMirroredBytes(const SvImage& img) {
    if (int v = svMirrorSplitMode.Get(img); InRange(v, 0, 6)) SplitMode = v;
    DefaultBufValue = svMirrorDefaultBufValue.Get(img);
    if (int v = svMirrorLptPortIdx.Get(img); InRange(v, 0, 4)) LptPortIdx = v;
    LptBase = svMirrorLptBase.Get(img);
    if (int v = svMirrorGangIdx.Get(img); InRange(v, 0, 7)) GangIdx = v;
    if (int v = svMirrorDevType.Get(img); InRange(v, 0, 4)) DevType = v;
    if (int v = svMirrorHwModel.Get(img); InRange(v, 0, kModelCount - 1)) HwModel = v;
}

void StoreMirroredBytes(SvImage& img) {
    svMirrorSplitMode.Set(static_cast<std::uint8_t>(SplitMode), img);
    svMirrorDefaultBufValue.Set(DefaultBufValue, img);
    svMirrorLptPortIdx.Set(static_cast<std::uint8_t>(LptPortIdx), img);
    svMirrorLptBase.Set(LptBase, img);
    svMirrorGangIdx.Set(static_cast<std::uint8_t>(GangIdx), img);
    svMirrorDevType.Set(static_cast<std::uint8_t>(DevType), img);
    svMirrorReserved.Set(0, img);
    svMirrorHwModel.Set(static_cast<std::uint8_t>(HwModel), img);
}

SvField<std::uint8_t> BlockPortIdx(int model) { return {ModelBlockOffset(model) + kModelBlockPortIdx}; }
SvField<std::uint16_t> BlockPortBase(int model) { return {ModelBlockOffset(model) + kModelBlockPortBase}; }

// Takes a checked image into the program: globals, the model block of the
// model it names, the paths and the project texts.
void SpreadImage(SvImage& img, CfgKind kind) {
    SpreadMirroredBytes(img);
    if (int v = BlockPortIdx(HwModel).Get(img); InRange(v, 0, 4)) LptPortIdx = v;
    LptBase = BlockPortBase(HwModel).Get(img);

    LoadCfgDevice(CfgDeviceArea(HwModel, img));

    std::string text;
    if (kind == CfgKind::Settings && TerminatedText(img.Span(svLibraryPath.offset, svLibraryPath.size), &text) &&
        !text.empty())
        LibraryPath = text;
    StoredPath cur = ReadPathSlot(svCurFileName.Get(img));
    CurFileName = cur.path;
    CurFileKind = cur.kind;
    SavedFileName = TerminatedText(img.Span(svSavedFileName.offset, svSavedFileName.size), &text) ? text : "";
    AuthorText = SlotText(img.Span(svAuthorText.offset, svAuthorText.size));
    DescText = SlotText(img.Span(svDescText.offset, svDescText.size));
}

void Migrate(SvImage& img) {
    if (svLayoutMark.Get(img) != 0) return;
    for (const auto& m : kMigrations) m.to.Set(img.bytes[m.from], img);
}

int ReadImage(const std::string& path, CfgKind kind, SvImage& img) {
    IoError err;
    // Opening and reading are told apart: a file that exists but cannot be
    // read (a folder, an I/O error) is code 39.
    if (!ReadFilePrefix(path, 0, &err)) {
        lastError = err.text;
        return kCfgCannotOpen;
    }
    auto data = ReadFilePrefix(path, kSvRecordSize, &err);
    if (!data) {
        lastError = err.text;
        return kCfgCannotRead;
    }
    // A shorter file is no error: the tail keeps what the record held.
    std::copy(data->begin(), data->end(), img.bytes.begin());
    if (data->size() < kMagicLength || !HeaderMatches(img, kind)) {
        lastError = path + ": not a " + (kind == CfgKind::Project ? "project" : "settings") + " file";
        return kCfgWrongHeader;
    }
    return kCfgOk;
}

}  // namespace

const std::string& LastCfgError() { return lastError; }

void BindCfgDevice(const CfgDeviceBinding& b) {
    binding.entry = b.entry ? b.entry : &standInEntry;
    binding.name = b.name ? b.name : &standInName;
    binding.accept = b.accept;
}

DeviceEntry& CfgDeviceEntry() { return *binding.entry; }
std::string& CfgDeviceName() { return *binding.name; }

bool DeviceRecordPlausible(const DeviceEntry& e) {
    static constexpr int kFileTypes[] = {31, 32, 64, 95, 128};
    if (!InRange<int>(e.Kind, kKindMemory, kKindRam)) return false;
    if (std::find(std::begin(kFileTypes), std::end(kFileTypes), e.FileType) == std::end(kFileTypes)) return false;
    return InRange<int>(e.PinStyle, 0, static_cast<int>(kPackageRows) - 1);
}

std::span<std::uint8_t, kCfgDeviceAreaSize> CfgDeviceArea(int model, SvImage& img) {
    return img.Span(ModelBlockOffset(model) + kModelBlockDevice, kCfgDeviceAreaSize).first<kCfgDeviceAreaSize>();
}

void SaveCfgDevice(std::span<std::uint8_t, kCfgDeviceAreaSize> area) {
    DeviceEntryImage image = PackDeviceEntry(*binding.entry);
    std::copy(image.begin(), image.end(), area.begin());
    auto name = area.subspan(kModelBlockDeviceName - kModelBlockDevice, kModelBlockDeviceNameSize);

    // A name that does not fit is stored empty rather than cut.
    StoreRawText(name, binding.name->size() < name.size() ? *binding.name : std::string());
}

namespace {

constexpr std::size_t kNameInArea = kModelBlockDeviceName - kModelBlockDevice;

bool AreaName(std::span<const std::uint8_t, kCfgDeviceAreaSize> area, std::string* name) {
    return TerminatedText(area.subspan(kNameInArea, kModelBlockDeviceNameSize), name) && !name->empty();
}

}  // namespace

bool CfgDeviceAcceptable(std::span<const std::uint8_t, kCfgDeviceAreaSize> area) {
    std::string name;
    if (!AreaName(area, &name)) return false;
    DeviceEntry e = UnpackDeviceEntry(area.first<kDeviceEntrySize>());
    return DeviceRecordPlausible(e) && (!binding.accept || binding.accept(e));
}

bool LoadCfgDevice(std::span<const std::uint8_t, kCfgDeviceAreaSize> area) {
    std::string name;
    if (!CfgDeviceAcceptable(area) || !AreaName(area, &name)) {
        *binding.entry = DeviceEntry{};
        binding.name->clear();
        return false;
    }
    DeviceEntry e = UnpackDeviceEntry(area.first<kDeviceEntrySize>());
    e.Name = name;
    *binding.entry = e;
    *binding.name = name;
    return true;
}

StoredPath ReadPathSlot(std::span<const std::uint8_t> slot) {
    StoredPath p;
    std::string text;
    if (!TerminatedText(slot.first(kPathSlotMaxLength + 1), &text)) return p;
    p.path = text;
    p.kind = p.path.empty() ? 0 : slot[kPathSlotKind];
    return p;
}

bool WritePathSlot(std::span<std::uint8_t> slot, const std::string& path, int kind) {
    std::fill(slot.begin(), slot.end(), 0);
    if (path.size() > kPathSlotMaxLength) return false;
    std::memcpy(slot.data(), path.data(), path.size());
    slot[kPathSlotKind] = static_cast<std::uint8_t>(kind);
    return true;
}

int LoadCfgFile(const std::string& path, CfgKind kind) {
    auto scratch = std::make_unique<SvImage>(SvRecord);
    int code = ReadImage(path, kind, *scratch);
    if (code == kCfgOk) {
        // A project never brings production mode or a password with it.
        if (kind == CfgKind::Project) {
            auto keep = svProductionAndPassword.Get(SvRecord);
            std::copy(keep.begin(), keep.end(), svProductionAndPassword.Get(*scratch).begin());
        }
        // The model byte decides whose block is read; check it the way
        // SpreadImage will take it.
        int model = svMirrorHwModel.Get(*scratch);
        if (!InRange(model, 0, kModelCount - 1)) model = HwModel;
        if (kind == CfgKind::Project && !CfgDeviceAcceptable(CfgDeviceArea(model, *scratch))) {
            lastError = path + ": the project's device is not in the device list";
            code = kCfgWrongHeader;
        }
    }
    if (code == kCfgOk) {
        Migrate(*scratch);
        SpreadImage(*scratch, kind);
        SvRecord = *scratch;
        CfgLoaded = 1;
    }
    LptPortTable[4] = svPortAddr.Get();
    svLayoutMark.Set(1);
    return code;
}

int SaveCfgFile(const std::string& path, CfgKind kind) {
    WriteHeader(kind, SvRecord);
    if (Svc().InitDevOption)
        Svc().InitDevOption(3);
    else
        DbgPrintf("-%s", NotAvailableText("Device options"));
    StoreMirroredBytes(SvRecord);
    BlockPortIdx(HwModel).Set(static_cast<std::uint8_t>(LptPortIdx));
    BlockPortBase(HwModel).Set(LptBase);
    SaveCfgDevice(CfgDeviceArea(HwModel));
    StoreWholeText(svLibraryPath, LibraryPath, SvRecord);
    WritePathSlot(svCurFileName.Get(), CurFileName, CurFileKind);
    StoreWholeText(svSavedFileName, SavedFileName, SvRecord);
    StoreRawText(SvRecord.Span(svAuthorText.offset, svAuthorText.size), AuthorText);
    StoreRawText(SvRecord.Span(svDescText.offset, svDescText.size), DescText);
    ConvertPlainPassword(SvRecord);

    auto image = std::make_unique<SvImage>(SvRecord);
    if (kind == CfgKind::Project) {
        auto pw = svPassword.Get(*image);
        std::fill(pw.begin(), pw.end(), 0);
    }
    IoError err;
    if (WriteFileAtomic(path, image->bytes, &err)) return kCfgOk;
    lastError = err.text;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    bool creatable = std::filesystem::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0 &&
                     !std::filesystem::is_directory(path, ec);
    return creatable ? kCfgCannotWrite : kCfgCannotCreate;
}

void ReportCfgSaveError(const std::string& path, int code) {
    if (code == kCfgOk) return;
    std::string text = fmt::sprintf("The settings could not be saved to %s.\n%s", path, LastCfgError());
    Ui().ShowMessage(text, AppTitle, BoxIcon::Warning);
}

}  // namespace fennick
