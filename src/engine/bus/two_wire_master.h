// The two-wire (I2C-type) bus master of the serial-memory families. One
// master drives either two socket pins itself (every level change through the
// hardware vector, at once on the direct models, queued on the others) or the
// programmer's two-wire engine through its registers (parallel-port models).
// A family chooses the transport, the acknowledge policy of the bytes it
// writes, the bit order, the waits, and the address scheme that turns a byte
// address into the device byte and the address bytes.
//
// Reading: ReadByte leaves the byte in OpState.read_d on the direct models and
// on the engine; on the queued models it queues eight samples of SDA, which
// ReadBackDecoder takes back in the same order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "engine/pin_sampler.h"

namespace fennick {

// The ninth clock of a byte the master writes.
enum class AckPolicy {
    DriveLow,  // SDA driven low: the answer is never looked at
    Release,   // SDA released, not sampled
    Sample,    // SDA released and sampled; Acked() tells the answer
};

struct TwoWirePins {
    std::uint8_t sda = 25;
    std::uint8_t scl = 26;
    std::uint32_t wait = 0;        // after every pin change
    bool waitQueued = false;       // the wait as HwFunc.DelayQ (queued models only), else HwFunc.Delay
    bool waitBefore = false;       // the wait comes before the change instead of after
    int startEnd = -1;             // SDA after a start: -1 left low, 2 released
    int stopEnd = 0;               // SDA after a stop: 0 low, 2 released, -1 left high
    std::uint32_t conditionWait = 0;  // HwFunc.DelayQ after a start or a stop
};

// How a byte address reaches the part: the device byte carries
// ((address >> shift) & mask) (a negative shift moves left), then addrBytes
// address bytes follow, high byte first.
struct TwoWireScheme {
    std::uint8_t base = 0xA0;      // write device byte without address bits
    std::int8_t shift = 7;
    std::uint8_t mask = 0x0E;
    std::uint8_t addrBytes = 1;    // 0, 1 or 2
    std::uint8_t readBase = 0xA1;  // read device byte without address bits
    bool readBlock = true;         // the read device byte carries the address bits too
};

std::uint8_t WriteDeviceByte(const TwoWireScheme& s, std::uint32_t address);
std::uint8_t ReadDeviceByte(const TwoWireScheme& s, std::uint32_t address);

class TwoWireMaster {
public:
    // Pin transport (the default, on pins 25 and 26).
    void UsePins(const TwoWirePins& pins);
    // The programmer's two-wire engine (parallel-port models): bus conditions,
    // bytes and acknowledge clocks through its registers.
    void UseEngine();
    bool OnEngine() const { return engine_; }
    const TwoWirePins& Pins() const { return pins_; }

    AckPolicy ack = AckPolicy::DriveLow;
    bool msbFirst = true;

    void Start();
    void Stop();
    // One byte out with the acknowledge policy.
    void WriteByte(int byte);
    // One byte in, then the master's answer: ack true SDA low (more to come),
    // false SDA high (the last byte). Answers of written bytes not yet taken
    // with Acked are dropped (the decoder passes over their samples).
    void ReadByte(bool ackIt);
    // The queued models' decoder of one ReadByte (eight SDA samples).
    std::uint32_t DecodeByte();
    std::function<std::uint32_t()> ReadBackDecoder();

    // Start, the device byte and the address bytes of the address.
    void Address(const TwoWireScheme& s, std::uint32_t address);
    // The repeated start and the read device byte.
    void TurnToRead(const TwoWireScheme& s, std::uint32_t address);

    // The answers to the bytes written under AckPolicy::Sample since the last
    // call, taken now (on the queued models the queue runs): 1 every byte was
    // acknowledged, 0 one was not, -1 the transfer failed.
    int Acked();
    // Acknowledge polling of a write cycle: up to tries of start, the device
    // byte sampled, stop (delay HwFunc.Delay units after each try on the
    // direct models). 1 at the first acknowledge, -1 when none came.
    int PollAck(std::uint8_t deviceByte, int tries, std::uint32_t delay);

    // Engine: a busy bit that did not clear in time since the last
    // ClearFault (the transfer is then given up). Pins: always false.
    bool Fault() const { return fault_; }
    void ClearFault() { fault_ = false; }

private:
    void Set(int pin, int level) const;
    void Clock() const;
    void EngineWait();
    void EngineCondition(const int (&seq)[4]);

    TwoWirePins pins_{};
    bool engine_ = false;
    bool fault_ = false;
    PinSampler acks_;
    std::deque<int> skips_;  // queued answer samples ahead of each queued ReadByte
};

// Engine registers of the two-wire engine.
inline constexpr int kTwEngMode = 0, kTwEngCondition = 3, kTwEngDirection = 4, kTwEngWriteProtect = 5,
                     kTwEngData = 6, kTwEngCommand = 7;

}  // namespace fennick
