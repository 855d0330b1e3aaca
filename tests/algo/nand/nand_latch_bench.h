// A bench for the small-page NAND families of the parallel-port models: the
// latch-flash bench with the buffer filled and read by address, and a
// socket's chip read back block by block from its stored pages.
#pragma once

#include <gmock/gmock.h>

#include <cstring>
#include <vector>

#include "algo/parallel/latch_flash_bench.h"
#include "buffer/device_buffer.h"
#include "core/program_state.h"

namespace fennick::test {

class NandLatchBench : public LatchFlashBench {
protected:
    static constexpr std::uint32_t kPage = 512, kSpare = 16, kPages = 32, kBlock = kPage * kPages;

    void TearDown() override {
        GangIdx = 0;
        LatchFlashBench::TearDown();
    }
    static void Put(const std::vector<std::uint8_t>& image) {
        for (std::uint32_t a = 0; a < image.size(); ++a) SetBufByte(a, image[a]);
        SetBufPage(0);
    }
    static std::vector<std::uint8_t> Buffer(std::size_t n) {
        std::vector<std::uint8_t> out(n);
        for (std::uint32_t a = 0; a < n; ++a) out[a] = GetBufByte(a);
        SetBufPage(0);
        return out;
    }
    // The data bytes of a block as the chip in the socket holds them.
    std::vector<std::uint8_t> ChipBlock(int socket, int block) {
        const auto image = board->Sock(socket).chip->SaveImage();
        std::vector<std::uint8_t> out(kBlock, 0xFF);
        for (std::size_t at = 8; at + 4 + kPage + kSpare <= image.size(); at += 4 + kPage + kSpare) {
            std::uint32_t row;
            std::memcpy(&row, &image[at], 4);
            if (row / kPages != static_cast<std::uint32_t>(block)) continue;
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at + 4), kPage,
                        out.begin() + static_cast<std::ptrdiff_t>((row % kPages) * kPage));
        }
        return out;
    }
    static std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& v, std::uint32_t block) {
        return {v.begin() + block * kBlock, v.begin() + (block + 1) * kBlock};
    }
};

}  // namespace fennick::test
