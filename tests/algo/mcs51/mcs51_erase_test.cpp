// The erase loop of the flash 8051 parts: pulse and check passes resume
// where the last check failed, spend no more than their budget, and a check
// the user stops ends the erase at once.
#include "algo/mcs51/mcs51_erase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fennick {
namespace {

// A fake array: cell a reads blank after needs[a] pulses. The log holds
// "C<from>" for each check and "P" for each pulse, in order.
struct FakeErase {
    std::vector<int> needs;
    int pulses = 0;
    std::string log;
    int abortAtCheck = 0;  // this check (1 up) answers a confirmed abort
    int checks = 0;

    explicit FakeErase(std::size_t size) : needs(size, 0) {}

    M51EraseSteps Steps(int passes, bool pulseFirst, M51Resume resume) {
        M51EraseSteps s;
        s.passes = passes;
        s.pulseFirst = pulseFirst;
        s.resume = resume;
        s.Check = [this](std::uint32_t from, std::uint32_t& failAt) {
            ++checks;
            log += "C" + std::to_string(from) + " ";
            if (checks == abortAtCheck) return 3;
            for (std::uint32_t a = from; a < needs.size(); ++a)
                if (needs[a] > pulses) {
                    failAt = a;
                    return 0;
                }
            return 1;
        };
        s.Pulse = [this] {
            ++pulses;
            log += "P ";
            return 1;
        };
        return s;
    }
    AddrRange Range() const { return {0, static_cast<std::uint32_t>(needs.size() - 1)}; }
};

TEST(Mcs51Erase, ChecksResumeAtTheFailingCellOrItsBlock) {
    struct Case {
        M51Resume resume;
        bool pulseFirst;
        const char* log;
    };
    for (const Case& c :
         {Case{M51Resume::AtBlock, false, "C0 P C4608 P C4608 "}, Case{M51Resume::AtCell, false, "C0 P C4660 P C4660 "},
          Case{M51Resume::AtCell, true, "P C0 P C4660 "}}) {
        FakeErase chip(0x2000);
        chip.needs[0x1234] = 2;  // the first check from 0 fails at 1234h
        chip.needs[0x1201] = 1;
        const int r = M51EraseUntilBlank(chip.Range(), chip.Steps(10, c.pulseFirst, c.resume));
        EXPECT_EQ(r, 1);
        EXPECT_EQ(chip.log, c.log);
    }
}

TEST(Mcs51Erase, ASpentBudgetFailsAndAStoppedCheckPulsesNoMore) {
    FakeErase stuck(0x400);
    stuck.needs[0x3FF] = 1000;
    std::vector<std::pair<int, std::uint32_t>> retried;
    auto steps = stuck.Steps(5, false, M51Resume::AtBlock);
    steps.Retried = [&](int pass, std::uint32_t at) { retried.emplace_back(pass, at); };
    EXPECT_EQ(M51EraseUntilBlank(stuck.Range(), steps), -1);
    EXPECT_EQ(stuck.checks, 5);
    EXPECT_EQ(stuck.pulses, 5);
    ASSERT_EQ(retried.size(), 5u);
    EXPECT_EQ(retried.back(), std::make_pair(5, 0x3FFu));

    FakeErase stopped(0x400);
    stopped.needs[0x100] = 1000;
    stopped.abortAtCheck = 2;
    EXPECT_EQ(M51EraseUntilBlank(stopped.Range(), stopped.Steps(50, false, M51Resume::AtBlock)), 3);
    EXPECT_EQ(stopped.log, "C0 P C256 ");
}

TEST(Mcs51Erase, ABlockResumeNeverStartsBeforeTheRange) {
    EXPECT_EQ(M51ResumeAt({0x1250, 0x1FFF}, 0x1260, M51Resume::AtBlock), 0x1250u);
    EXPECT_EQ(M51ResumeAt({0x1250, 0x1FFF}, 0x1360, M51Resume::AtBlock), 0x1300u);
    EXPECT_EQ(M51ResumeAt({0, 0x1FFF}, 0x0123, M51Resume::AtCell), 0x0123u);
}

}  // namespace
}  // namespace fennick
