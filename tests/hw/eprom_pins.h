// A 27C256 in a 28-pin DIP at the bottom of the socket, driven pin by pin
// through the hardware vector: addressing and one program pulse, shared by the
// tests that exercise the simulated EPROM on either kind of programmer.
#pragma once

#include "hw/hw_func.h"

namespace fennick::test {

struct Eprom27C256Pins {
    static constexpr int kOffset = 10;  // a 28-pin package: pin k is socket pin k + 10
    static int S(int pkgPin) { return pkgPin + kOffset; }
    static constexpr int kAddr[15] = {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26, 27};
    static constexpr int kData[8] = {11, 12, 13, 15, 16, 17, 18, 19};

    static void Address(int a) {
        for (int i = 0; i < 15; ++i) HwFunc.SetPin(S(kAddr[i]), (a >> i) & 1);
    }
    // One 100 us pulse at 12.7 V VPP and 6.2 V VCC; the supplies go back to 5 V.
    static void PulseProgram(int a, int value) {
        HwFunc.SetPin(S(22), 1);
        HwFunc.SetPin(S(20), 1);
        HwFunc.SetLevel(4, 62);
        HwFunc.SetLevel(1, 127);
        HwFunc.VppPin(S(1), 1);
        Address(a);
        for (int i = 0; i < 8; ++i) HwFunc.SetPin(S(kData[i]), (value >> i) & 1);
        HwFunc.SetPin(S(20), 0);
        HwFunc.DelayUs(100);
        HwFunc.SetPin(S(20), 1);
        HwFunc.VppPin(S(1), 0);
        HwFunc.SetLevel(1, 50);
        HwFunc.SetLevel(4, 50);
    }
};

}  // namespace fennick::test
