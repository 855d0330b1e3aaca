// Pieces that the small serial-flash families share: the identifier step
// that runs whatever areas are selected, the JEDEC identifier, a chip erase
// with its wait, steps run on the main array alone, the area mask kept by
// option action, and a single status register named by SubAlgo.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "algo/serial/serial_flash.h"
#include "core/program_state.h"
#include "core/sv_record.h"

namespace fennick {

// The set-up, the identifier step and the power-down, whatever areas are
// selected (the selection stays as it was).
int RunIdentify(FlashPort& port, const PrepareFn& prepare, int op, const std::function<int()>& id);
// The steps with the main array alone selected (erase: the other areas are
// not erased).
int RunFlashOnly(FlashPort& port, const PrepareFn& prepare, int op, std::span<const AreaStep> steps);
// 0x9F: IdRd = the maker byte, IdRd2 = the 16-bit device id.
int ReadJedecIds(FlashPort& port);
// Write enable, the erase command and the wait for ready with progress.
int ChipEraseWait(FlashPort& port, std::uint8_t cmd, std::uint32_t time);
// The `spi` class's settings that a family may have changed for its part
// (clock divider, polling type and mask, supply offset) back to the common
// ones, before a family sets its own.
void SpiDefaults();
// A wait result as an entry's result.
int WaitToResult(int wait);
// Write enable, one program frame (`cmd`, `addrBytes` of address, `data`)
// and the wait for ready.
int ProgramFrameWait(FlashPort& port, std::uint8_t cmd, int addrBytes, std::uint32_t addr,
                     std::span<const std::uint8_t> data, std::uint32_t time);
// The security ID area after the main array in the buffer, `size` bytes
// programmed 256 a page on 2-byte addresses; its first `factory` bytes go
// out as 0xFF (the factory part is never written).
int ProgramSecIdPages(FlashPort& port, std::uint8_t cmd, std::uint32_t size, std::uint32_t factory,
                      std::uint32_t time);

// Action 1 writes the defaults (mask 1, `defaults` the family's bytes), 2
// loads the mask into PrcStr.Mask, 3 stores it.
template <typename T>
void KeepAreaMask(int action, SvField<T> mask, const std::function<void()>& defaults) {
    switch (action) {
        case 1:
            PrcStr.Mask = kAreaFlash;
            mask.Set(static_cast<T>(kAreaFlash));
            if (defaults) defaults();
            break;
        case 2:
            PrcStr.Mask = mask.Get();
            break;
        case 3:
            mask.Set(static_cast<T>(PrcStr.Mask));
            break;
        default:
            break;
    }
}

// The wire of a family whose chip can be in QPI: while `qpi` is set every
// single-line frame goes out on four lines, so the family's register and
// status frames follow the chip's mode without knowing it.
class QpiPort : public FlashPort {
public:
    explicit QpiPort(std::function<FlashPort&()> base) : base_(std::move(base)) {}
    bool qpi = false;

    int Open(int op) override {
        qpi = false;
        return base_().Open(op);
    }
    void Close() override {
        qpi = false;
        base_().Close();
    }
    int Transfer(const SpiFrame& f) override {
        if (!qpi || f.lines != SpiLines::Single) return base_().Transfer(f);
        SpiFrame g = f;
        g.lines = SpiLines::Qpi;
        return base_().Transfer(g);
    }
    int WaitReady(std::uint32_t time, bool progress) override { return base_().WaitReady(time, progress); }
    std::uint32_t BlockSize() const override { return base_().BlockSize(); }
    int WaitProgram(std::uint32_t time) override { return base_().WaitProgram(time); }
    void SetTimes(std::uint32_t program, std::uint32_t erase) override { base_().SetTimes(program, erase); }

private:
    std::function<FlashPort&()> base_;
};

// Enters QPI with `cmd` (0x38 or 0x35, sent on one line) and leaves it with
// `exit` sent on four lines; the clock divider goes back to 0 on leaving.
int EnterQpi(QpiPort& port, std::uint8_t cmd);
int LeaveQpi(QpiPort& port, std::uint8_t exit);

// One layout of a single status register.
struct SrNames {
    int subAlgo;
    std::array<const char*, 8> names;
    std::uint8_t mask;
};
// Names and edit mask of RegDesc[kRegSingle] by SubAlgo; 0 and unknown values
// are traced with the routine's name and leave no editable bit.
void DescribeBySubAlgo(std::span<const SrNames> table, const char* routine);

}  // namespace fennick
