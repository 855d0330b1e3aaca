#include "algo/mcs51/framed_serial.h"

#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "hw/hw_func.h"

namespace fennick {

void LinkClk(const FramedLink& link, int n) {
    for (int i = 0; i < n; ++i) {
        HwFunc.SetPin(link.clock, kLvHigh);
        HwFunc.SetPin(link.clock, kLvLow);
    }
}

namespace {

void Bits(const FramedLink& link, std::uint8_t value) {
    for (int i = 0; i < 8; ++i) {
        HwFunc.SetPin(link.data, (value >> i) & 1);
        LinkClk(link, 1);
    }
}

void StopBit(const FramedLink& link) {
    HwFunc.SetPin(link.data, kLvHigh);
    LinkClk(link, 1);
    HwFunc.SetPin(link.data, kLvFloat);
}

}  // namespace

void LinkCmd(const FramedLink& link, std::uint8_t command) {
    if (link.dataLowFirst) {
        HwFunc.SetPin(link.data, kLvLow);
        HwFunc.SetPin(link.frame, kLvLow);
    } else {
        HwFunc.SetPin(link.frame, kLvLow);
        HwFunc.SetPin(link.data, kLvLow);
    }
    LinkClk(link, 1);  // start bit
    HwFunc.SetPin(link.frame, kLvHigh);
    Bits(link, command);
    HwFunc.SetPin(link.frame, kLvFloat);
    StopBit(link);
}

void LinkByte(const FramedLink& link, std::uint8_t byte) {
    HwFunc.SetPin(link.data, kLvLow);
    LinkClk(link, 1);
    Bits(link, byte);
    StopBit(link);
}

void LinkAddrCmd(const FramedLink& link, std::uint8_t command, std::uint32_t address) {
    LinkCmd(link, command);
    LinkClk(link, 3);
    LinkByte(link, static_cast<std::uint8_t>(address >> 8));
    LinkByte(link, static_cast<std::uint8_t>(address));
}

void LinkGap(const FramedLink& link) {
    LinkClk(link, 24);
    HwFunc.SetPin(link.frame, kLvLow);
    LinkClk(link, 24);
    HwFunc.SetPin(link.frame, kLvHigh);
    LinkClk(link, 24);
}

std::uint32_t LinkSampleByte(const FramedLink& link) {
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        LinkClk(link, 1);
        v |= static_cast<std::uint32_t>(HwFunc.RdPin(link.data) & 1) << (7 - i);
    }
    if (LptDirect) OpState.read_d = v;
    return LptDirect ? v : 0;
}

std::uint32_t LinkRdBack(const FramedLink& link) {
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint32_t>(HwFunc.GetPin(link.data) & 1) << (7 - i);
    OpState.read_d = v;
    return v;
}

}  // namespace fennick
