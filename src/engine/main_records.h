// The main-table records of the families whose every operation is a routine
// of their own (Read, Program, Erase, Security, and an Option where they have
// one): one entry each, added in one call at start-up.
#pragma once

#include <initializer_list>

namespace fennick {

// Parameter group 99, kind 0, no ReadId; an Option only where given.
struct MainRecordEntry {
    int algo;
    int (*read)(int type);
    int (*program)();
    int (*erase)();
    int (*security)();
    int (*option)() = nullptr;
};
void AddMainRecords(std::initializer_list<MainRecordEntry> entries);

}  // namespace fennick
