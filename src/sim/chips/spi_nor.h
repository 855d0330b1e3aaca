// A generic SPI NOR flash, described by one row: size, identifiers, page,
// status-register layout, 4-byte addressing, dual, quad and QPI transfers,
// security registers, erase sizes and busy times. A family registers its
// devices with a row each:
//
//     const ChipModelRegistrar kW25Q128("W25Q128FV", [] { return MakeSpiNor(kW25Q128FvRow); });
//
// The chip answers only when powered within its limits, on its own pins and
// in the transfer width its current command wants; programming only clears
// bits and wraps inside the page, erase and program take virtual time during
// which only the status can be read, and the block-protection bits and the
// security-register locks protect.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/chip_model.h"
#include "sim/serial_chip.h"

namespace fennick::sim {

enum class SpiNorPackage { Soic8, Soic16 };

class SpiNorFlash;

// How the chip frames a command that a maker's extension knows.
struct SpiNorCmd {
    enum class Data { None, Out, In };
    int addrBytes = 0;    // address bytes after the command; -1: the chip's present width (3 or 4)
    int dummyClocks = 0;  // clocks between address and data
    Data data = Data::None;
    int lines = 0;           // data lines of address and data; 0: the present mode's (1, or 4 in QPI)
    bool whileBusy = false;  // taken while a program or erase runs (a status read)
};

// Maker-specific commands, registers and protection (security and OTP areas,
// sector locks, configuration registers) added to the generic chip. A family
// writes its extension in a file of its own and names its factory in the row;
// the chip asks the extension first about every command.
class SpiNorExtension {
public:
    virtual ~SpiNorExtension() = default;
    // The frame of `cmd` when the extension takes it; nullopt leaves it to
    // the generic command set.
    virtual std::optional<SpiNorCmd> Command(SpiNorFlash& chip, std::uint8_t cmd) {
        (void)chip;
        (void)cmd;
        return std::nullopt;
    }
    // The index-th byte the chip drives in the data phase of such a command.
    virtual std::uint8_t Output(SpiNorFlash& chip, SocketPins& socket, std::uint8_t cmd, std::uint32_t addr,
                                std::uint32_t index) {
        (void)chip;
        (void)socket;
        (void)cmd;
        (void)addr;
        (void)index;
        return 0xFF;
    }
    // Chip select rises after such a command with its address complete.
    virtual void Execute(SpiNorFlash& chip, SocketPins& socket, std::uint8_t cmd, std::uint32_t addr,
                         std::span<const std::uint8_t> in) {
        (void)chip;
        (void)socket;
        (void)cmd;
        (void)addr;
        (void)in;
    }
    // Protection on top of the block-protect bits, for array programs and
    // erases of [address, address + length).
    virtual bool Protected(const SpiNorFlash& chip, std::uint32_t address, std::uint32_t length) const {
        (void)chip;
        (void)address;
        (void)length;
        return false;
    }
    // Parts whose block-protect bits mean something else than the generic
    // layout's (top or bottom chosen in another register) answer true and
    // apply them in Protected themselves.
    virtual bool OwnsBlockProtect() const { return false; }
    // Power-on reset of the extension's volatile state.
    virtual void PowerOnReset() {}
};

// A maker's table of parts: one extension factory a part, entry i making an
// `Ext` of parts[i], for the rows' `extension`.
template <class Ext, const auto& Parts, std::size_t I>
std::unique_ptr<SpiNorExtension> MakeExtension() {
    return std::make_unique<Ext>(Parts[I]);
}
template <class Ext, const auto& Parts, std::size_t... I>
constexpr auto ExtensionFactories(std::index_sequence<I...>) {
    return std::array<std::unique_ptr<SpiNorExtension> (*)(), sizeof...(I)>{&MakeExtension<Ext, Parts, I>...};
}
template <class Ext, const auto& Parts>
constexpr auto ExtensionFactories() {
    return ExtensionFactories<Ext, Parts>(std::make_index_sequence<std::size(Parts)>{});
}

struct SpiNorRow {
    std::uint32_t size = 0;               // bytes of the main array
    std::array<std::uint8_t, 3> jedec{};  // 0x9F: maker, memory type, capacity
    std::uint8_t deviceId = 0;            // 0x90 / 0xAB device byte
    std::uint32_t page = 256;
    SpiNorPackage package = SpiNorPackage::Soic8;
    int vccMinMv = 2700, vccMaxMv = 3600, vccDamageMv = 4100;

    // Status registers: SR1 busy 0, WEL 1, BP0-2 2-4, TB 5, SEC 6, SRP 7;
    // SR2 SRP1 0, QE 1, LB1-3 3-5, CMP 6; SR3 ADS 0 (4-byte mode).
    int statusRegs = 2;           // 1..3
    // The status bits that show a program or erase running (bit 0 on most
    // parts; some show it on bit 7, or on both).
    std::uint8_t busyBits = 0x01;
    std::uint8_t sr2Default = 0;  // QE set at the factory on some variants
    // Bytes at the top that BP level 1 protects, doubling with each level;
    // 0: 1/64 of the array, as on the parts with BP0-BP2 over 4 KB sectors.
    std::uint32_t bpFirstBytes = 0;
    bool oneByteWrsrClearsSr2 = false;

    bool dual = true;
    bool quad = true;  // needs QE, except in QPI
    bool qpi = true;
    std::uint8_t qpiEnter = 0x38;
    std::uint8_t qpiExit = 0xFF;
    int qpiDummyClocks = 2;  // 0x0B, 0xEB in QPI, until 0xC0 sets another

    bool addr4 = false;  // 0xB7/0xE9, the 4-byte commands and the extended-address register

    int securityRegs = 3;  // at 0x1000, 0x2000, 0x3000
    std::uint32_t securitySize = 256;

    // Typical busy times, microseconds.
    std::uint32_t tPageUs = 700;
    std::uint32_t tSector4kUs = 45000;
    std::uint32_t tBlock32kUs = 120000;
    std::uint32_t tBlock64kUs = 150000;
    std::uint32_t tChipUs = 40000000;
    std::uint32_t tStatusUs = 10000;

    // The maker's extension, made once a chip; null: the generic chip only.
    std::unique_ptr<SpiNorExtension> (*extension)() = nullptr;
};

class SpiNorFlash : public ChipModel, public SerialChip {
public:
    explicit SpiNorFlash(const SpiNorRow& row);

    // ChipModel
    void PinsChanged(SocketPins& socket) override;
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override;

    // SerialChip
    void Select(SocketPins& socket, const SerialWiring& wiring) override;
    std::uint8_t Clock(SocketPins& socket, std::uint8_t out, int lines) override;
    void Deselect(SocketPins& socket) override;
    void Rewire(SocketPins& socket, const SerialWiring& wiring) override;
    std::size_t ClockOut(SocketPins& socket, int lines, std::size_t n, std::vector<std::uint8_t>& into) override;
    std::uint64_t SteadyUntil(SocketPins& socket) override;
    void Repeated(std::uint64_t n) override { count_ += static_cast<std::uint32_t>(n); }
    std::size_t ClockIn(SocketPins& socket, int lines, std::span<const std::uint8_t> out, std::size_t stride) override;

    // What tests look at.
    std::uint8_t Status(int n) const { return sr_[static_cast<std::size_t>(n)]; }
    void SetStatus(int n, std::uint8_t value) { sr_[static_cast<std::size_t>(n)] = value; }
    bool InQpi() const { return qpiMode_; }
    // Parts that enter QPI through a configuration register rather than a command.
    void SetQpi(bool on) { qpiMode_ = on; }
    bool In4ByteMode() const { return (sr_[2] & 1) != 0; }
    // The extended-address register (0xC5): the top address byte of 3-byte commands.
    std::uint8_t ExtAddress() const { return extAddr_; }
    // Parts with a bank register of their own set the same top address byte.
    void SetExtAddress(std::uint8_t value) { extAddr_ = value; }
    std::vector<std::uint8_t>& Security(int n) { return security_[static_cast<std::size_t>(n)]; }
    // Frames the chip could not follow (wrong pins, width or mode).
    int Confusions() const { return confusions_; }
    SpiNorExtension* Extension() const { return ext_.get(); }

    // What an extension acts with.
    const SpiNorRow& Row() const { return row_; }
    bool WriteEnabled() const { return wel_; }
    void SetWriteEnabled(bool on) { wel_ = on; }
    bool IsBusy(SocketPins& socket) const { return Busy(socket); }
    // Busy for `us` microseconds from now (for ever under the never-ready fault).
    void BeginBusy(SocketPins& socket, std::uint32_t us) { StartBusy(socket, us); }
    // The block-protect bits and the extension's own protection together.
    bool AreaProtected(std::uint32_t address, std::uint32_t length) const { return Protected(address, length); }
    // The socket pin of a package pin of the chip.
    int SocketPin(int packagePin) const { return Sock(packagePin); }

private:
    enum class Phase { Command, Address, Dummy, DataOut, DataIn, Ignore };
    struct Op;

    bool Powered(SocketPins& s) const;
    bool Busy(SocketPins& s) const;
    int Sock(int packagePin) const;
    bool WiredFor(int lines) const;
    void StartCommand(SocketPins& s, std::uint8_t cmd);
    void AfterAddress(SocketPins& s);
    std::uint8_t OutputByte(SocketPins& s);
    void InputByte(std::uint8_t value);
    void Execute(SocketPins& s);
    bool Protected(std::uint32_t address, std::uint32_t length) const;
    void StartBusy(SocketPins& s, std::uint32_t us);
    void PowerOnReset();
    int AddrBytesFor(std::uint8_t cmd) const;
    std::uint32_t Mask() const { return static_cast<std::uint32_t>(array_.size() - 1); }
    std::uint8_t ReadArray(SocketPins& s, std::uint32_t address) const;
    void Confused();

    SpiNorRow row_;
    std::unique_ptr<SpiNorExtension> ext_;
    bool extCmd_ = false;  // the frame's command belongs to the extension
    std::vector<std::uint8_t> array_;
    std::vector<std::vector<std::uint8_t>> security_;
    std::array<std::uint8_t, 3> sr_{};
    std::uint8_t extAddr_ = 0;
    bool qpiMode_ = false;
    int qpiDummy_ = 2;
    bool wel_ = false;
    std::uint64_t busyUntil_ = 0;
    bool foreverBusy_ = false;
    bool powered_ = false;
    bool damaged_ = false;
    int vccPin_ = 0, gndPin_ = 0;  // socket pins of the supply

    // The frame in progress.
    bool selected_ = false;
    SerialWiring wiring_;
    bool wired1_ = false, wired4_ = false;  // the frame's data pins are ours, for one or four lines
    Phase phase_ = Phase::Ignore;
    Phase afterAddress_ = Phase::Ignore;
    std::uint8_t cmd_ = 0;
    int addrLeft_ = 0, addrWidth_ = 1, dataWidth_ = 1, dummyLeft_ = 0;
    std::uint32_t addr_ = 0;
    std::uint32_t count_ = 0;  // data bytes moved in this frame
    std::vector<std::uint8_t> in_;
    int confusions_ = 0;
};

std::unique_ptr<ChipModel> MakeSpiNor(const SpiNorRow& row);

}  // namespace fennick::sim
