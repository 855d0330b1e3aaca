// Per-algorithm extras of the data files: a longer hex save range, records of
// extra areas appended to a hex save, the E and U fields of a JEDEC file and
// the extra fuses that the fuse checksum counts. The rows that depend only on
// device constants are built in; the chip families add their hex hooks at
// start-up. An empty slot means "no extra".
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "buffer/file_device.h"

namespace fennick {

class TextFileOut;

// One E or U field of a JEDEC file: readFirst is where its fuses go when a
// file is loaded, writeFirst where they come from when one is saved (the
// same for every algorithm but one).
struct JedecField {
    char letter = 'E';
    std::uint32_t writeFirst = 0;
    std::uint32_t readFirst = 0;
    std::uint32_t count = 0;
    // Fuses set to 1 when the file has no digit for this field (0: none).
    std::uint32_t fillIfMissing = 0;
};

// An area that hex files of the chip maker's convention carry at another
// address than the device's place in the buffer: on load, the bytes from
// fileFirst go to bufFirst.
struct HexLoadPlace {
    std::uint32_t fileFirst = 0;
    std::uint32_t bufFirst = 0;
    std::uint32_t length = 0;
};

struct AlgoFileTraits {
    // Bytes added to the end of a save for areas kept after the array.
    std::function<std::uint32_t(const FileDevice&)> extraSaveLength;
    // Further bytes that only a binary save takes in.
    std::function<std::uint32_t(const FileDevice&)> binaryExtraSaveLength;
    // Appends the device's extra areas as Intel records after the main data
    // of any hex save; false when writing failed.
    std::function<bool(TextFileOut& out, const FileDevice&)> hexHook;
    // The routine that the hook slot stands for; a hex save of a device whose
    // slot is still empty reports it "not available" and writes nothing.
    const char* hexHookName = nullptr;
    // The areas that a hex load takes from the maker's address, where the
    // file leaves the device's own place empty.
    std::function<std::vector<HexLoadPlace>(const FileDevice&)> hexLoadPlaces;
    // The E and U fields of a JEDEC file, in the order they are written.
    std::function<std::vector<JedecField>(const FileDevice&)> jedecFields;
    // Fuses after the array that belong to the fuse checksum.
    std::function<std::uint32_t(const FileDevice&)> extraFuses;
};

// The traits of an algorithm, or null when it has none.
const AlgoFileTraits* FindFileTraits(std::uint32_t algo);
// The row of an algorithm, created empty when missing, for filling a slot.
AlgoFileTraits& FileTraitsSlot(std::uint32_t algo);
// Back to the built-in rows only (tests).
void ResetFileTraits();

// Convenience look-ups; each gives "no extra" for an empty slot.
std::uint32_t ExtraSaveLength(const FileDevice& dev);
// The extension of a binary save: the hex save's and the binary-only areas.
std::uint32_t BinarySaveLength(const FileDevice& dev);
std::vector<JedecField> JedecFields(const FileDevice& dev);
std::uint32_t ExtraFuses(const FileDevice& dev);
std::vector<HexLoadPlace> HexLoadPlaces(const FileDevice& dev);

}  // namespace fennick
