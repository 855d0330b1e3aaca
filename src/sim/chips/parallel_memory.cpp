// The configurable parallel memory: one address and strobe decoder, the
// cell kinds and the supply checks that the kind rows describe.
#include "sim/chips/parallel_memory.h"

#include <algorithm>

namespace fennick::sim {
namespace {

constexpr int kSocketPins = 48;

std::size_t BytesPerCell(const ParallelMemoryKind& k) { return k.data.size() > 8 && !k.byteAddress ? 2 : 1; }

}  // namespace

ParallelMemory::ParallelMemory(const ParallelMemoryKind& kind)
    : base_(kind),
      k_(&kind),
      quirks_(kind.quirks ? kind.quirks() : nullptr),
      array_(kind.cells * BytesPerCell(kind), static_cast<std::uint8_t>(kind.blank)),
      harmed_(kind.limits.size(), false) {
    if (k_->cellKind == PmCells::NvRam) sram_ = array_;
    for (const PmCycle& c : k_->cycles)
        if (std::find(cyclePins_.begin(), cyclePins_.end(), c.pin) == cyclePins_.end()) cyclePins_.push_back(c.pin);
    cycleLast_.assign(cyclePins_.size(), -1);
    latchLast_.assign(k_->latches.size(), -1);
}

bool ParallelMemory::SeatOn(int adapter) {
    k_ = &base_;
    for (const PmAdapter& a : base_.adapters)
        if (a.adapter == adapter && a.wiring) k_ = a.wiring;
    return true;
}

int ParallelMemory::Level(const SocketPins& s, int pin) const {
    const int l = s.DrivenLevel(pin);
    if (l == 1 && k_->groundSwitchedLow && s.GroundSwitched(pin)) return 0;
    if (l >= 0 || !k_->floatHigh) return l;
    const int mv = s.Millivolts(pin);
    return mv < 0 || mv >= k_->floatHighMv ? 1 : 0;  // an open TTL input floats high
}

bool ParallelMemory::Holds(const SocketPins& s, const PmLevel& l) const {
    const int level = Level(s, l.pin);
    return l.unless ? level != l.level : level == l.level;
}

bool ParallelMemory::AllHold(const SocketPins& s, const std::vector<PmLevel>& ls) const {
    return std::all_of(ls.begin(), ls.end(), [&](const PmLevel& l) { return Holds(s, l); });
}

std::uint32_t ParallelMemory::Bus(const SocketPins& s) const {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < k_->data.size(); ++i)
        if (Level(s, k_->data[i]) == 1) v |= 1u << i;
    return v;
}

std::uint32_t ParallelMemory::Address(const SocketPins& s) const {
    switch (k_->addressing) {
        case PmAddress::Counted:
            return counter_;
        case PmAddress::Latched:
            return latched_;
        case PmAddress::Pins:
            break;
    }
    std::uint32_t a = 0;
    for (std::size_t i = 0; i < k_->address.size(); ++i)
        if (Level(s, k_->address[i]) == 1) a |= 1u << i;
    return a;
}

std::uint32_t ParallelMemory::Ones() const { return k_->data.size() >= 32 ? ~0u : (1u << k_->data.size()) - 1; }

std::size_t ParallelMemory::Offset(std::uint32_t addr) const {
    const std::vector<std::uint8_t>& cells = Working();
    if (k_->byteAddress) return addr % cells.size();
    return (addr % k_->cells) * BytesPerCell(*k_);
}

std::uint32_t ParallelMemory::Stored(std::uint32_t addr) const {
    const std::vector<std::uint8_t>& cells = Working();
    const std::size_t o = Offset(addr);
    std::uint32_t v = cells[o];
    if (k_->data.size() > 8) v |= static_cast<std::uint32_t>(o + 1 < cells.size() ? cells[o + 1] : 0xFF) << 8;
    return v;
}

void ParallelMemory::Put(std::uint32_t addr, std::uint32_t value) {
    std::vector<std::uint8_t>& cells = Working();
    const std::size_t o = Offset(addr);
    cells[o] = static_cast<std::uint8_t>(value);
    if (k_->data.size() > 8 && o + 1 < cells.size()) cells[o + 1] = static_cast<std::uint8_t>(value >> 8);
}

bool ParallelMemory::StuckAt(const SocketPins& s, std::uint32_t addr) const {
    const Faults& f = s.SocketFaults();
    if (!f.stuckBitMask) return false;
    if (k_->byteAddress) return addr / 2 == f.stuckBitAddr;
    if (!k_->stuckWraps) return addr == f.stuckBitAddr;
    return addr % k_->cells == f.stuckBitAddr % k_->cells;
}

std::uint32_t ParallelMemory::Shown(const SocketPins& s, std::uint32_t addr) const {
    const PmReadout r = quirks_ ? quirks_->Read(*this, addr, Stored(addr)) : PmReadout{Stored(addr)};
    std::uint32_t v = r.value;
    if (r.asStored && StuckAt(s, addr)) v |= s.SocketFaults().stuckBitMask;
    return v & Ones();
}

void ParallelMemory::DriveOut(SocketPins& s, bool on, std::uint32_t value) {
    for (std::size_t i = 0; i < k_->data.size(); ++i) s.Drive(k_->data[i], on ? static_cast<int>((value >> i) & 1) : -1);
}

bool ParallelMemory::StrobeActive(const SocketPins& s) const {
    if (!k_->strobe.pin) return false;
    if (k_->strobeMinMv) return s.Millivolts(k_->strobe.pin) >= k_->strobeMinMv;
    return Level(s, k_->strobe.pin) == k_->strobe.level;
}

bool ParallelMemory::ProgramHolds(const SocketPins& s) const {
    for (int pin : k_->program.pins) {
        const int mv = s.Millivolts(pin);
        if (mv < k_->program.minMv || (k_->program.maxMv && mv > k_->program.maxMv)) return false;
    }
    return true;
}

void ParallelMemory::Harm(SocketPins& s) {
    const auto record = [&](std::size_t i, const std::string& what) {
        switch (k_->damage) {
            case PmDamage::OncePerLimit:
                if (harmed_[i]) return;
                harmed_[i] = true;
                break;
            case PmDamage::Once:
                if (damaged_) return;
                damaged_ = true;
                break;
            case PmDamage::Every:
                break;
        }
        s.Damage(what);
    };
    for (std::size_t i = 0; i < k_->limits.size(); ++i) {
        const PmLimit& l = k_->limits[i];
        if (l.pins.empty()) {
            for (int pin = 1; pin <= kSocketPins; ++pin)
                if (s.Millivolts(pin) > l.maxMv) record(i, l.namePin ? l.what + std::to_string(pin) : l.what);
            continue;
        }
        for (int pin : l.pins)
            if (s.Millivolts(pin) > l.maxMv) {
                record(i, l.namePin ? l.what + std::to_string(pin) : l.what);
                break;
            }
    }
}

void ParallelMemory::Program(SocketPins& s, std::uint32_t addr, std::uint32_t data) {
    if (k_->needsDrivenData)
        for (int pin : k_->data)
            if (s.DrivenLevel(pin) < 0) return;  // a pulse without data (an option pattern) writes no byte
    if (!ProgramHolds(s)) return;
    Store(s, addr, data);
}

void ParallelMemory::Store(SocketPins& s, std::uint32_t addr, std::uint32_t data) {
    if (quirks_ && !quirks_->Write(*this, s, addr, data)) return;
    if (k_->stuckInCell && StuckAt(s, addr)) data |= s.SocketFaults().stuckBitMask;
    const std::uint32_t cell = Stored(addr);
    switch (k_->cellKind) {
        case PmCells::Eprom:
            Put(addr, cell & data);
            break;
        case PmCells::SetBits:
            Put(addr, cell | data);
            break;
        case PmCells::NvRam:
            storeStep_ = 0;
            [[fallthrough]];
        case PmCells::Ram:
            Put(addr, data);
            break;
        case PmCells::Fuse:
            break;
    }
}

void ParallelMemory::ResetState() {
    writing_ = reading_ = enabled_ = inMode_ = false;
    lastStrobe_ = lastReset_ = lastClock_ = lastEntry_ = lastLockStrobe_ = -1;
    std::fill(cycleLast_.begin(), cycleLast_.end(), -1);
    std::fill(latchLast_.begin(), latchLast_.end(), -1);
    counter_ = 0;
}

bool ParallelMemory::InMode(const SocketPins& s, bool powered) const {
    return powered && AllHold(s, k_->modeLevels);
}

std::uint32_t ParallelMemory::ModeCode(const SocketPins& s) const {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < k_->modeLines.size(); ++i) {
        const int pin = k_->modeLines[i];
        if (k_->modeMinMv ? s.Millivolts(pin) >= k_->modeMinMv : Level(s, pin) == 1) code |= 1u << i;
    }
    if (k_->modeVccMinMv && s.Millivolts(k_->vcc) >= k_->modeVccMinMv) code |= 1u << k_->modeLines.size();
    return code;
}

const PmMode* ParallelMemory::ModeOf(std::uint32_t code) const {
    static constexpr PmMode kCodeAlways{};
    if (k_->modes.empty()) return &kCodeAlways;
    for (const PmMode& m : k_->modes)
        if ((code & m.mask) == (m.code & m.mask)) return &m;
    return nullptr;
}

void ParallelMemory::Latches(const SocketPins& s) {
    for (std::size_t i = 0; i < k_->latches.size(); ++i) {
        const ParallelMemoryKind::Latch& l = k_->latches[i];
        const int v = Level(s, l.pin);
        if (latchLast_[i] >= 0 && v != latchLast_[i] && v == l.edge) {
            std::uint32_t bits = 0;
            for (std::size_t b = 0; b < l.lines.size(); ++b)
                if (Level(s, l.lines[b]) == 1) bits |= 1u << b;
            const std::uint32_t mask = ((1u << l.lines.size()) - 1) << l.shift;
            latched_ = (latched_ & ~mask) | (bits << l.shift);
        }
        latchLast_[i] = v;
    }
}

// A pulse takes what it programs as it starts and acts as it ends.
void ParallelMemory::PulseEdges(SocketPins& s) {
    const int active = StrobeActive(s) ? 1 : 0;
    if (active && lastStrobe_ == 0) {
        pulseStart_ = s.NowUs();
        pulseCode_ = ModeCode(s);
        pulseAddr_ = Address(s);
        pulseData_ = Bus(s);
        pulseProgram_ = ProgramHolds(s);
    } else if (!active && lastStrobe_ == 1) {
        EndPulse(s);
    }
    lastStrobe_ = active;
    if (k_->lock.strobe.pin) LockEdges(s);
}

// The lock's own pulse: mode code and programming voltage as it starts.
void ParallelMemory::LockEdges(const SocketPins& s) {
    const int active = Holds(s, k_->lock.strobe) ? 1 : 0;
    if (active && lastLockStrobe_ == 0) {
        lockCode_ = ModeCode(s);
        lockProgram_ = ProgramHolds(s);
    } else if (!active && lastLockStrobe_ == 1) {
        const PmMode* m = ModeOf(lockCode_);
        if (m && m->pulse == PmPulse::Lock && lockProgram_) locked_ = true;
    }
    lastLockStrobe_ = active;
}

void ParallelMemory::EndPulse(SocketPins& s) {
    const int vcc = s.Millivolts(k_->vcc);
    if ((k_->programVccMinMv && vcc < k_->programVccMinMv) || (k_->programVccMaxMv && vcc > k_->programVccMaxMv))
        return;
    const PmMode* m = ModeOf(pulseCode_);
    if (!m || m->pulse == PmPulse::None || !pulseProgram_ || s.NowUs() - pulseStart_ < k_->minPulseUs) return;
    if (m->pulse == PmPulse::Lock) {
        if (!k_->lock.strobe.pin) locked_ = true;
        return;
    }
    const Faults& f = s.SocketFaults();
    if (f.chipNeverReadyFrom >= 0 && pulseAddr_ % k_->cells >= static_cast<std::uint32_t>(f.chipNeverReadyFrom)) return;
    if (locked_ && k_->lock.stopsProgram) return;
    Store(s, pulseAddr_, pulseData_);
}

void ParallelMemory::Cycles(SocketPins& s) {
    std::vector<int> now(cyclePins_.size());
    for (std::size_t i = 0; i < cyclePins_.size(); ++i) now[i] = s.DrivenLevel(cyclePins_[i]);
    for (const PmCycle& c : k_->cycles) {
        const std::size_t i =
            static_cast<std::size_t>(std::find(cyclePins_.begin(), cyclePins_.end(), c.pin) - cyclePins_.begin());
        const bool edge = c.edge ? now[i] == 1 && cycleLast_[i] == 0 : now[i] == 0 && cycleLast_[i] == 1;
        if (!edge) continue;
        std::uint32_t code = command_;
        for (std::size_t l = 0; l < k_->selectLines.size(); ++l)
            if (s.DrivenLevel(k_->selectLines[l]) == 1) code |= 1u << l;
        if ((code & c.mask) != c.code) continue;
        if (c.guard.pin && !Holds(s, c.guard)) continue;
        const std::uint32_t arg = static_cast<std::uint32_t>(c.arg);
        switch (c.act) {
            case PmAct::Disarm:
                armed_ = false;
                break;
            case PmAct::LatchBits: {
                const std::uint32_t mask = Ones() << arg;
                latched_ = (latched_ & ~mask) | (Bus(s) << arg);
                break;
            }
            case PmAct::LatchWord: {
                const std::uint32_t bus = Bus(s);
                latched_ = bus & ~arg;
                command_ = PmCommand(bus & arg);
                break;
            }
            case PmAct::Drive:
                DriveOut(s, true, Shown(s, latched_));
                break;
            case PmAct::Release:
                Release(s);
                break;
            case PmAct::Capture:
                armed_ = true;
                captured_ = Bus(s);
                break;
            case PmAct::Commit:
                if (!armed_ || !ProgramHolds(s)) break;
                armed_ = false;
                Program(s, latched_, captured_);
                break;
            case PmAct::Advance:
                latched_ += arg;
                break;
        }
    }
    cycleLast_ = now;
}

void ParallelMemory::BlowFuses(SocketPins& s, bool powered, int vcc) {
    const PmFuse& fu = k_->fuse;
    const PmLevel en = k_->outputEnables.front();  // the enable the programming mode uses
    const int enMv = s.Millivolts(en.pin);
    int hot = -1, hotMv = 0;  // the output at the highest voltage
    for (std::size_t i = 0; i < k_->data.size(); ++i) {
        const int mv = s.Millivolts(k_->data[i]);
        if (mv > hotMv) hot = static_cast<int>(i), hotMv = mv;
    }
    const int enLevel = Level(s, en.pin);
    const bool outputHot = hotMv >= fu.outputBlowMin && fu.blow != PmBlow::None;
    bool blowing = false;
    if (fu.blow == PmBlow::Grounded) {
        hot = -1;
        for (std::size_t i = 0; i < k_->data.size(); ++i)
            if (s.GroundSwitched(k_->data[i])) hot = static_cast<int>(i);
        blowing = powered && hot >= 0 && vcc >= fu.vccProgramMin && enLevel == en.level;
    } else if (powered && outputHot && vcc >= fu.vccProgramMin) {
        switch (fu.blow) {
            case PmBlow::Ti:
            case PmBlow::Disabled:
            case PmBlow::Harris:
                blowing = enLevel != en.level;
                break;
            case PmBlow::National:
                blowing = enLevel == en.level;
                break;
            case PmBlow::Amd:
            case PmBlow::Fujitsu:
                blowing = enMv >= fu.enableHvMin;
                break;
            case PmBlow::Grounded:
            case PmBlow::None:
                break;
        }
    }
    // A part that never gets ready never opens a fuse either.
    if (blowing && !blowing_ && !s.SocketFaults().chipNeverReady) {
        const std::uint32_t a = Address(s), bit = 1u << hot;
        Put(a, k_->blank ? Stored(a) & ~bit : Stored(a) | bit);
    }
    blowing_ = blowing;
    if (fu.outputClock) {
        const int clk = Level(s, fu.outputClock);
        if (powered && clk == 1 && lastOutputClock_ == 0) registered_ = Shown(s, Address(s));
        lastOutputClock_ = clk;
    }
}

void ParallelMemory::StoreStep(SocketPins& s, std::uint32_t addr) {
    const PmStore& st = k_->store;
    const std::size_t k = storeStep_;
    const bool opens = !st.opening.empty() && addr == st.opening.front();
    if (k < st.opening.size()) {
        storeStep_ = addr == st.opening[k] ? k + 1 : opens ? 1 : 0;
        return;
    }
    if (addr == st.store) {
        array_ = sram_;
        busyUntil_ = s.NowUs() + st.storeUs;
    } else if (addr == st.recall) {
        sram_ = array_;
        busyUntil_ = s.NowUs() + st.recallUs;
    }
    storeStep_ = opens ? 1 : 0;
}

void ParallelMemory::PinsChanged(SocketPins& s) {
    Harm(s);
    if (quirks_) quirks_->Tick(*this, s);
    const int vcc = s.Millivolts(k_->vcc);
    bool powered = vcc >= k_->vccMinMv && (!k_->vccMaxMv || vcc <= k_->vccMaxMv);
    for (int g : k_->ground)
        if (s.Millivolts(g) != 0) powered = false;
    if (k_->cellKind == PmCells::NvRam) {
        if (powered && !powered_) {
            sram_ = array_;  // the recall at power-up
            storeStep_ = 0;
            busyUntil_ = s.NowUs() + k_->store.recallUs;
        }
        powered_ = powered;
    }
    // While busy the part ignores its inputs and drives nothing.
    if (k_->resetWhenUnpowered && (!powered || s.NowUs() < busyUntil_)) {
        ResetState();
        if (quirks_ && !powered) quirks_->Unpowered(*this);
        Release(s);
        return;
    }

    if ((k_->write == PmWrite::Pulse || !k_->modeLevels.empty()) && !InMode(s, powered)) {
        ResetState();
        latched_ = 0;
        Release(s);
        return;
    }

    if (k_->entry.reset) {
        const int reset = s.DrivenLevel(k_->entry.reset);
        if (reset == 0) {
            inMode_ = false;
            Release(s);
        } else if (reset == 1 && lastEntry_ == 0) {
            std::uint32_t code = 0;
            for (std::size_t i = 0; i < k_->entry.modeLines.size(); ++i)
                if (s.DrivenLevel(k_->entry.modeLines[i]) == 1) code |= 1u << i;
            inMode_ = code == k_->entry.code;
            command_ = 0;
        }
        lastEntry_ = reset;
        if (!inMode_) return;
    }

    if (k_->addressing == PmAddress::Counted) {
        const int reset = s.DrivenLevel(k_->counterReset), clock = s.DrivenLevel(k_->counterClock);
        const bool cleared = lastReset_ == 1 && reset == 0, stepped = lastClock_ == 1 && clock == 0;
        if (cleared) counter_ = 0;
        if (stepped) {
            ++counter_;
            if (quirks_) quirks_->Counted(*this, false);
        }
        if (cleared && quirks_) quirks_->Counted(*this, true);
        lastReset_ = reset, lastClock_ = clock;
    }
    if (quirks_) quirks_->Pins(*this, s);

    Latches(s);
    const std::uint32_t addr = Address(s);
    const bool enabled = powered && AllHold(s, k_->chipEnables);
    const bool strobe = StrobeActive(s);
    const bool outputEnables = AllHold(s, k_->outputEnables);
    if (quirks_ && enabled && !enabled_ && !strobe && !outputEnables) quirks_->Selected(*this, s);

    bool writing = false;
    switch (k_->write) {
        case PmWrite::Trailing:
            // A write ends at whichever of the strobe and the enables goes first.
            writing = enabled && strobe && AllHold(s, k_->writeGuards);
            if (writing) {
                if (!writing_) pulseStart_ = s.NowUs();
                writeAddr_ = addr;
                writeData_ = Bus(s);
            } else if (writing_ && s.NowUs() - pulseStart_ >= k_->minPulseUs) {
                Program(s, writeAddr_, writeData_);
            }
            writing_ = writing;
            break;
        case PmWrite::Leading: {
            const int level = s.DrivenLevel(k_->strobe.pin);
            if (lastStrobe_ == 1 - k_->strobe.level && level == k_->strobe.level && AllHold(s, k_->writeGuards))
                Program(s, addr, Bus(s));
            lastStrobe_ = level;
            break;
        }
        case PmWrite::Cycles:
            Cycles(s);
            break;
        case PmWrite::Pulse:
            PulseEdges(s);
            break;
        case PmWrite::None:
            break;
    }
    if (quirks_ && (writing || (enabled && outputEnables))) quirks_->Accessed(*this);
    enabled_ = enabled;
    if (k_->cellKind == PmCells::Fuse) BlowFuses(s, powered, vcc);
    if (!k_->levelOutputs) return;

    bool on = enabled && outputEnables && (!k_->outputsMaxMv || vcc <= k_->outputsMaxMv);
    if (k_->writeHoldsOutputsOff && strobe) on = false;
    for (int pin : k_->offPins)
        if (s.Millivolts(pin) >= k_->offMv) on = false;
    if (k_->cellKind == PmCells::Fuse && k_->fuse.blow == PmBlow::Grounded && vcc >= k_->fuse.vccProgramMin) on = false;
    if (k_->cellKind == PmCells::NvRam) {
        // Each read cycle is one step of the software sequences.
        if (on && !reading_) StoreStep(s, addr);
        reading_ = on;
        if (s.NowUs() < busyUntil_) on = false;
    }
    std::uint32_t value = !on ? 0 : k_->fuse.outputClock ? registered_ : Shown(s, addr);
    if (on && k_->write == PmWrite::Pulse) {
        const PmMode* m = ModeOf(ModeCode(s));
        const PmRead read = m ? m->read : PmRead::None;
        if (read == PmRead::None || (read == PmRead::Code && locked_ && k_->lock.stopsReads)) on = false;
        if (read == PmRead::Locks) value = locked_ ? Ones() & ~(1u << k_->lock.stateBit) : Ones();
    }
    DriveOut(s, on, value);
}

ParallelMemoryKind PmPulsePart(const std::string& name, std::size_t cells, int vcc, int gnd, int vpp) {
    ParallelMemoryKind k;
    k.name = name;
    k.vcc = vcc;
    k.ground = {gnd};
    k.vccMinMv = 4000;
    k.vccMaxMv = 6500;
    k.floatHigh = true;
    k.floatHighMv = 1500;
    k.groundSwitchedLow = true;
    k.limits = {{{vcc}, 7000, name + ": VCC above its absolute maximum"},
                {{vpp}, 13500, name + ": programming pin above its programming maximum"}};
    k.cells = cells;
    k.write = PmWrite::Pulse;
    k.program = {{vpp}, 11500};
    k.programVccMinMv = 4500;
    k.programVccMaxMv = 5500;
    return k;
}

void RegisterParallelMemory(const ParallelMemoryKind& kind) {
    RegisterChipModel(kind.name, [&kind] { return std::make_unique<ParallelMemory>(kind); });
}

}  // namespace fennick::sim
