// What a run has learned of the chip in the socket: identity bytes, lock
// state, the programming-voltage choice, configuration or option bytes that
// a later step writes back. Each fact is read from the chip itself the first
// time a step needs it and kept until the run ends, so that no step acts on
// an earlier run's ReadId or on another chip's bytes. Every run starts with
// nothing known; a step that changes a fact on the chip (an erase clears the
// locks, a security or option write sets them) forgets it, so the next step
// that needs it reads it again.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace fennick {

class SocketChip {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Reads the fact from the chip: 1 with `out` filled, or the failure
    // (-1, 3), which is passed on and keeps nothing.
    using Reader = std::function<int(Bytes& out)>;

    // The fact `key` of gang socket `socket` (0 on a single socket): noted
    // earlier in this run, or read now through `read` and noted.
    static int Fact(std::string_view key, Bytes& out, const Reader& read, int socket = 0);
    // One byte of it (index into the fact), the same way; -1 when the fact
    // is shorter.
    static int Byte(std::string_view key, std::size_t index, std::uint8_t& out, const Reader& read, int socket = 0);

    // A step that read the fact anyway (a ReadId) notes what it read.
    static void Note(std::string_view key, Bytes bytes, int socket = 0);
    // Known in this run (for tests and log lines that must not read).
    static bool Known(std::string_view key, int socket = 0);
    // The chip changed it: the next step that needs it reads it again.
    static void Forget(std::string_view key, int socket = 0);
    // Every fact of every socket: at the start of each run.
    static void Clear();
};

}  // namespace fennick
