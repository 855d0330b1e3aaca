// Every fuse map of the simple PLD families in one table: each walk over
// the positions a record reads and writes reaches only fuses of its map,
// each fuse exactly once (apart from the cells a map names twice or leaves
// out on purpose), and a few positions per map, worked by hand from the
// family's own row formula or position table, guard the table against a
// map that is one-to-one but shifted or mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "algo/cpld/lc4000_jtag.h"
#include "algo/cpld/m4a_jtag.h"
#include "algo/cpld/mode_entry_jtag.h"
#include "algo/pld/atf1500_parallel.h"
#include "algo/pld/atf22v10.h"
#include "algo/pld/atf2500c.h"
#include "algo/pld/atf750c.h"
#include "algo/pld/gal_20ra10.h"
#include "algo/pld/gal_6001.h"
#include "algo/pld/gal_rows.h"
#include "algo/pld/gal_coded_rows.h"
#include "algo/pld/gal_coded_shifted.h"
#include "algo/pld/gal_shifted_row.h"
#include "algo/pld/gang_cycle_counter.h"
#include "algo/pld/gang_gal_pes.h"
#include "algo/pld/gang_jtag_pld.h"
#include "algo/pld/row_tap_port.h"
#include "algo/pld/isp_four_wire.h"
#include "algo/pld/isp_row_select.h"
#include "algo/pld/ee20_pld.h"
#include "buffer/device_buffer.h"
#include "algo/pld/ee_cell_bus.h"
#include "algo/pld/ee_row_column_pld.h"
#include "algo/pld/fpla_287.h"
#include "algo/pld/output_block_rows.h"
#include "algo/pld/pa_arrays.h"
#include "algo/pld/row64_pld.h"
#include "algo/pld/strobed_row.h"
#include "catalogue/current_device.h"
#include "algo/pld/otp_pal_groups.h"
#include "algo/pld/otp_pal_outputs.h"
#include "algo/pld/otp_pal_vihh.h"

namespace fennick::test {
namespace {

// A position of a map: up to four coordinates (register or row, bit, and
// what else the map needs), unused ones 0.
using Pos = std::array<int, 4>;
// A walk hands each position and its fuse (negative: the position carries
// none) to the visitor.
using Visit = std::function<void(const Pos&, std::int64_t)>;

struct Literal {
    Pos at;
    std::int64_t fuse;  // -1: the position carries no fuse
};

struct FuseMap {
    std::string name;
    std::uint32_t fuses;
    std::function<void(const Visit&)> walk;
    std::vector<Literal> literals;
    std::map<std::uint32_t, int> times = {};  // fuses the map names more than once (or never: 0)
    bool onto = true;  // false: a sparse map, whose other fuses are each named at most once
};

template <class F>
std::int64_t Opt(const std::optional<F>& f) {
    return f ? static_cast<std::int64_t>(*f) : -1;
}

std::vector<FuseMap> Maps() {
    std::vector<FuseMap> maps;

    // 16V8 and 20V8 with a parallel row address: array rows of 64 bits
    // (fuse = row + rows x bit), the user row, the 82-bit architecture row
    // in one of the two orders of each class.
    struct GalCase {
        const char* name;
        const GalClass* cls;
        GalArchOrder order;
        std::vector<Literal> literals;
    };
    const GalCase gals[] = {
        {"16V8 order A", &kGal16V8Class, GalArchOrder::A16,
         {{{5, 3}, 5 + 32 * 3}, {{31, 63}, 31 + 32 * 63}, {{32, 7}, 2056 + 7},
          // 2128-2159, 2048-2051, 2193, 2120-2127, 2192, 2052-2055, 2160-2191
          {{33, 36}, 2193}, {{33, 45}, 2192}, {{33, 50}, 2160}}},
        {"16V8 order B", &kGal16V8Class, GalArchOrder::B16,
         // 2048-2051, 2193, 2120-2123, 2128-2191, 2124-2127, 2192, 2052-2055
         {{{0, 0}, 0}, {{33, 4}, 2193}, {{33, 76}, 2127}, {{33, 77}, 2192}}},
        {"20V8 order A", &kGal20V8Class, GalArchOrder::A20,
         {{{7, 2}, 7 + 40 * 2}, {{39, 63}, 39 + 40 * 63}, {{40, 0}, 2568},
          // 2640-2671, 2560-2563, 2705, 2632-2639, 2704, 2564-2567, 2672-2703
          {{41, 37}, 2632}, {{41, 81}, 2703}}},
        {"20V8 order B", &kGal20V8Class, GalArchOrder::B20,
         // 2560-2563, 2705, 2632-2635, 2640-2703, 2636-2639, 2704, 2564-2567
         {{{41, 8}, 2635}, {{41, 73}, 2636}, {{41, 77}, 2704}}},
    };
    for (const GalCase& g : gals)
        maps.push_back({g.name, g.cls->fuses,
                        [cls = g.cls, order = g.order](const Visit& v) {
                            for (int row = 0; row < GalRowCount(*cls); ++row)
                                for (int j = 0; j < GalRowBits(*cls, row); ++j)
                                    v({row, j}, GalRowFuse(*cls, order, row, j));
                        },
                        g.literals});

    // Serially shifted row address: array rows (fuse = row + rows x bit),
    // the user row after them, the architecture register as row -1.
    struct ShiftedCase {
        int algo;
        std::uint32_t fuses;
        std::vector<Literal> literals;
    };
    const ShiftedCase shifted[] = {
        {224, 5960, {{{3, 5}, 3 + 44 * 5}, {{44, 0}, 5828}, {{-1, 0}, 5809}, {{-1, 19}, 5826}}},
        {234, 5960, {{{43, 131}, 43 + 44 * 131}, {{-1, 1}, 5808}}},
        {221, 3572, {{{35, 95}, 35 + 36 * 95}, {{36, 0}, 3476}, {{-1, 0}, 3457}}},
        {222, 3290, {{{39, 79}, 39 + 40 * 79}, {{40, 0}, 3210}, {{-1, 0}, 3209}, {{-1, 9}, 3200}}},
        // 1600 + 30, 20-24, 10-14, 0-4, 29-25, 19-15, 9-5
        {226, 1671, {{{1, 2}, 1 + 40 * 2}, {{-1, 0}, 1630}, {{-1, 11}, 1600}, {{-1, 16}, 1629}}},
        {227, 6490, {{{51, 121}, 51 + 52 * 121}, {{52, 121}, 6368 + 121}, {{-1, 0}, 6345}, {{-1, 23}, 6366}}},
    };
    for (const ShiftedCase& c : shifted)
        maps.push_back({"shifted GAL " + std::to_string(c.algo), c.fuses,
                        [algo = c.algo](const Visit& v) {
                            const GalShiftedShape s = GalShiftedMap(algo);
                            for (int r = 0; r <= s.rows; ++r)
                                for (int j = 0; j < s.bits; ++j) v({r, j}, GalShiftedRowFuse(algo, r, j));
                            for (int j = 0; j < s.archBits; ++j) v({-1, j}, GalShiftedArchFuse(algo, j));
                        },
                        c.literals});

    // 20RA10: (bit div 8) x 320 + 280 - (bit mod 8) x 40 + row; the
    // architecture row from 3200, the user row from 3210 up to 3273.
    maps.push_back({"20RA10", 3274,
                    [](const Visit& v) {
                        for (int row = 0; row < RowCountGal_231(); ++row)
                            for (int j = 0; j < RowBitsGal_231(row); ++j) v({row, j}, RowFuseGal_231(row, j));
                    },
                    {{{0, 0}, 280}, {{5, 9}, 320 + 280 - 40 + 5}, {{39, 79}, 9 * 320 + 280 - 7 * 40 + 39},
                     {{40, 3}, 3203}, {{41, 63}, 3273}, {{41, 64}, -1}}});

    // GAL6001/6002: register kind, address, position. Array columns: 7260 -
    // 114 a + i for positions 0-19, 7177 - 114 a + i for 103-118; the
    // architecture register: 4i + 8171 for positions 2-11, 3i + 8030 for
    // 42-49 (6001), 8458 - 3i for 94-101 (6002).
    for (const bool sixOhTwo : {false, true}) {
        FuseMap m{sixOhTwo ? "GAL6002" : "GAL6001", sixOhTwo ? 8330u : 8294u,
                  [sixOhTwo](const Visit& v) {
                      const std::array<int, 4> count = {78, 1, 64, 1};
                      for (int kind = 0; kind < 4; ++kind)
                          for (int a = 0; a < count[static_cast<std::size_t>(kind)]; ++a)
                              for (int i = 0; i <= Gal6001LastPosition(kind, sixOhTwo); ++i) {
                                  // The single registers sit at their own address.
                                  const int at = kind == 1 ? 97 : kind == 3 ? 64 : a;
                                  v({kind, at, i}, Opt(Gal6001PositionFuse(kind, at, i, sixOhTwo)));
                              }
                  },
                  {}};
        if (sixOhTwo)
            m.literals = {{{3, 64, 0}, 8257}, {{3, 64, 101}, 8458 - 3 * 101}, {{2, 1, 103}, 7177 - 114 + 103}};
        else
            m.literals = {{{2, 0, 0}, 7260}, {{2, 1, 103}, 7177 - 114 + 103}, {{3, 64, 2}, 4 * 2 + 8171},
                          {{3, 64, 42}, 3 * 42 + 8030}, {{2, 0, 20}, -1}};
        maps.push_back(m);
    }

    // 22V10 class by its own rows: row + 44 x bit; bits 68 up of row 44 the
    // user fuses from 5828; the architecture row 5808 + (bit XOR 1).
    maps.push_back({"ATF22V10", 5892,
                    [](const Visit& v) {
                        for (int r = 0; r <= 44; ++r)
                            for (int l = 0; l < 132; ++l) v({r, l}, Opt(Atf22V10RowFuse(r, l)));
                        for (int m = 0; m < 20; ++m) v({-1, m}, Atf22V10ArchFuse(m));
                    },
                    {{{0, 1}, 44}, {{44, 67}, -1}, {{44, 68}, 5828}, {{-1, 2}, 5811}}});

    // ATF750C: 84 c(m) + row, c(m) = m up to 84, then the runs 105 down to
    // 85, 124 down to 106, ...; row 84 from bit 107 the user fuses from
    // 14435; architecture rows 96 + i: 14364 + i + 3v (i < 3), 14392 + i +
    // 4v; fuses 14499 and 14500 by their select pin. Fuse 14394 has no cell.
    maps.push_back({"ATF750C", 14501,
                    [](const Visit& v) {
                        for (int r = 0; r <= 84; ++r)
                            for (int m = 0; m < 171; ++m) v({r, m}, Opt(Atf750CRowFuse(r, m)));
                        for (int i = 0; i < 7; ++i)
                            for (int b = 0; b < 10; ++b) v({96 + i, b}, Atf750CArchFuse(i, b));
                        v({125, 0}, 14499);
                        v({125, 1}, 14500);
                    },
                    {{{5, 84}, 84 * 84 + 5}, {{5, 85}, 84 * 105 + 5}, {{84, 106}, -1}, {{84, 107}, 14435},
                     {{99, 0}, 14395}, {{96, 9}, 14364 + 27}},
                    {{14394, 0}}});

    // ATF2500C: row + 172 col(i); bits 352 up of row 172 the user fuses
    // 71394 + i; row 253 fuse 71745. Fuse 71648 has no cell.
    maps.push_back({"ATF2500C", 71810,
                    [](const Visit& v) {
                        auto rows = [&](int row, int bits) {
                            for (int i = 0; i < bits; ++i) v({row, i}, FuseNoAtf2500C_412(row, i));
                        };
                        for (int r = 0; r <= 172; ++r) rows(r, 416);
                        for (int r = 184; r <= 191; ++r) rows(r, 24);
                        rows(253, 1);
                    },
                    {{{0, 0}, 172 * 34}, {{3, 2}, 3}, {{172, 351}, -1}, {{172, 352}, 71394 + 352}, {{253, 0}, 71745}},
                    {{71648, 0}}});

    // ATF1500: row + 152 i for bits 0-159; rows 0-31 bits 160-175: row +
    // 32 (i - 160) + 24320; row 254: 24832 + i; bit 176 of row 1, and of
    // row 5 with SubAlgo 1.
    for (const int sub : {0, 1})
        maps.push_back({"ATF1500 SubAlgo " + std::to_string(sub), sub ? 24994u : 24993u,
                        [sub](const Visit& v) {
                            for (int row = 0; row < 256; ++row)
                                for (int bit = 0; bit < 177; ++bit) v({row, bit}, Opt(FuseNoAtf1500_242(row, bit, sub)));
                        },
                        {{{3, 2}, 3 + 152 * 2},
                         {{2, 161}, 2 + 32 + 24320},
                         {{254, 7}, 24832 + 7},
                         {{5, 176}, sub ? 24993 : -1},
                         {{32, 160}, -1}}});

    // GAL parts whose signature codes the programming: rows as the 16V8 and
    // 20V8 classes, a 90-bit architecture row (2201 down to 2194, 2048-2051,
    // 2193, 2120-2123, 2128-2191, 2124-2127, 2192, 2052-2055; the 24-pin part
    // 2713 down to 2706, 2560-2563, 2705, 2632-2635, 2640-2703, 2636-2639,
    // 2704, 2564-2567).
    struct CodedCase {
        int algo;
        std::vector<Literal> literals;
    };
    const CodedCase coded[] = {
        {kAlgoGalCoded20, {{{31, 63}, 31 + 32 * 63}, {{33, 7}, 2194}, {{33, 13}, 2120}, {{33, 85}, 2192}}},
        {kAlgoGalCoded24, {{{2, 5}, 2 + 40 * 5}, {{41, 0}, 2713}, {{41, 12}, 2705}, {{41, 81}, 2636}}},
    };
    for (const CodedCase& c : coded)
        maps.push_back({"coded GAL " + std::to_string(c.algo), FuseCountGal(c.algo),
                        [algo = c.algo](const Visit& v) {
                            for (int row = 0; row < RowCountGal(algo); ++row)
                                for (int j = 0; j < RowBitsGal(algo, row); ++j) v({row, j}, RowFuseGal(algo, row, j));
                        },
                        c.literals});

    // The same with a shifted row address: row + 52 x bit, the user row 52,
    // the architecture row last (four fuses 7836 + k, 7824 + k, 7812 + k,
    // 7800 + k for each k; the 122-bit part the pair 6345 + 2k, 6344 + 2k).
    const CodedCase codedShifted[] = {
        {kAlgoGalCodedShifted5V, {{{0, 1}, 52}, {{52, 149}, 7848 + 149}, {{53, 6}, 7812 + 1}, {{53, 47}, 7800 + 11}}},
        {kAlgoGalCodedShifted3V, {{{51, 121}, 51 + 52 * 121}, {{52, 0}, 6368}, {{53, 5}, 6344 + 4}}},
    };
    for (const CodedCase& c : codedShifted)
        maps.push_back({"coded shifted GAL " + std::to_string(c.algo), FuseCountGalShifted(c.algo),
                        [algo = c.algo](const Visit& v) {
                            for (int row = 0; row < RowCountGalShifted(algo); ++row)
                                for (int j = 0; j < RowBitsGalShifted(algo, row); ++j)
                                    v({row, j}, RowFuseGalShifted(algo, row, j));
                        },
                        c.literals});

    // 22V10 on the gang model: row + 44 x bit, the user row 44 (its bits
    // past fuse 5891 are shifted but carry none), the architecture row
    // 5808 + (bit XOR 1).
    maps.push_back({"gang 22V10", 5892,
                    [](const Visit& v) {
                        for (int r = 0; r <= 44; ++r)
                            for (int j = 0; j < 132; ++j) {
                                const std::uint32_t f = GangPesRowFuse22(r, j);
                                v({r, j}, f < 5892 ? static_cast<std::int64_t>(f) : -1);
                            }
                        for (int k = 0; k < 20; ++k) v({-1, k}, GangPesArchFuse22(k));
                    },
                    {{{3, 2}, 3 + 44 * 2}, {{44, 63}, 5828 + 63}, {{44, 64}, -1}, {{-1, 0}, 5809}}});

    // 22V10 addressed cell word by cell word (kind, product-term address a,
    // column b, output i): array a < terms of i (8, 10, 12, 14, 16, 16, ...)
    // first fuse of i (88, 484, 968, 1540, 2200, ...) + 44a + b; the
    // output-enable row (a 16) 44, 440, ... 5368 + b; the reset row (a 18)
    // on output 0 b; the preset row (a 17) on output 9 5764 + b; column 44
    // the architecture bits 5808 + 2i and 5809 + 2i.
    maps.push_back({"gang 22V10 cell words", 5828,
                    [](const Visit& v) {
                        const auto cell = [&](int kind, int a, int b) {
                            for (int i = 0; i < 10; ++i) v({kind, a, b, i}, CellFuseGangCyc_237(a, b, kind, i));
                        };
                        for (int a = 0; a < 16; ++a)
                            for (int b = 0; b < 44; ++b) cell(0, a, b);
                        for (int b = 0; b < 44; ++b) {
                            cell(1, 16, b);
                            cell(2, 18, b);
                            cell(3, 17, b);
                        }
                        cell(4, 0, 44);
                        cell(5, 1, 44);
                    },
                    {{{0, 3, 5, 2}, 968 + 3 * 44 + 5}, {{0, 14, 0, 0}, -1}, {{0, 14, 0, 4}, 2200 + 14 * 44},
                     {{1, 16, 43, 9}, 5368 + 43}, {{2, 18, 7, 0}, 7}, {{2, 18, 7, 1}, -1}, {{3, 17, 2, 9}, 5766},
                     {{4, 0, 44, 3}, 5814}, {{5, 1, 44, 9}, 5827}}});

    // JTAG PLD on the gang model: 80 fuses a row, fuse 80 x row + bit; the
    // 40-bit variant moves a row as two chunks (chunk c bits 40c up).
    for (int sub = 0; sub < 3; ++sub)
        maps.push_back({"gang JTAG SubAlgo " + std::to_string(sub), 102 * 80,
                        [sub](const Visit& v) {
                            const RowPortVariant& part = *VariantGangJtag_293(sub);
                            RowPortUse({}, part);
                            for (int row = 0; row < part.rows; ++row)
                                for (int c = 0; c < part.segments; ++c)
                                    for (int j = 0; j < part.length; ++j) v({row, c, j}, RowPortFuse(row, c, j));
                        },
                        sub == 0 ? std::vector<Literal>{{{3, 1, 5}, 80 * 3 + 45}, {{101, 1, 39}, 8159}, {{0, 0, 39}, 39}}
                                 : std::vector<Literal>{{{2, 0, 79}, 80 * 2 + 79}, {{101, 0, 0}, 8080}}});
    EXPECT_EQ(VariantGangJtag_293(3), nullptr);

    // Four-wire ISP: the 22V10 type (rows 0-43 row + 44 x bit, row 44 the
    // user fuses from 5828, row 45 the architecture register 5808 + (bit XOR
    // 1)) and the 219-fuse part in three groups (r x 11 + k, 121 + r x 16 +
    // k, 153 + r x 22 + k).
    maps.push_back({"four-wire ISP 22V10", 5892,
                    [](const Visit& v) {
                        for (int row = 0; row <= 45; ++row)
                            for (int j = 0; j < RowBits_361(row); ++j) {
                                const int f = RowFuse_361(row, j);
                                v({row, j}, f < 5892 ? f : -1);  // only fuses of the map are compared
                            }
                    },
                    {{{1, 2}, 1 + 44 * 2}, {{44, 63}, 5891}, {{45, 0}, 5809}, {{45, 3}, 5810}}});
    maps.push_back({"four-wire ISP 219 fuses", 219,
                    [](const Visit& v) {
                        const int rows[] = {11, 2, 3}, bits[] = {11, 16, 22};
                        for (int g = 0; g < 3; ++g)
                            for (int r = 0; r < rows[g]; ++r)
                                for (int k = 0; k < bits[g]; ++k) v({g, r, k}, RowFuse_372(g, r, k));
                    },
                    {{{0, 10, 10}, 10 * 11 + 10}, {{1, 1, 0}, 121 + 16}, {{2, 2, 21}, 153 + 2 * 22 + 21}}});

    // Command-driven ISP with a variant table: r x N x B + k x B + j, for
    // every variant (SubAlgo 0: R 96, B 80, N 2; SubAlgo 14: R 102, B 80, N 1).
    for (int sub = 0; sub < kIspVariantCount_292; ++sub) {
        const IspVariant var = *IspVariantOf_292(sub);
        FuseMap m{"ISP variant " + std::to_string(sub), var.rows * var.regs * var.bits,
                  [var](const Visit& v) {
                      for (int r = 0; r < static_cast<int>(var.rows); ++r)
                          for (int k = 0; k < static_cast<int>(var.regs); ++k)
                              for (int j = 0; j < static_cast<int>(var.bits); ++j) v({r, k, j}, IspFuse_292(var, r, k, j));
                  },
                  {}};
        if (sub == 0) m.literals = {{{1, 1, 3}, 1 * 160 + 80 + 3}, {{95, 1, 79}, 95 * 160 + 80 + 79}};
        if (sub == 14) m.literals = {{{2, 0, 0}, 2 * 80}, {{101, 0, 79}, 101 * 80 + 79}};
        maps.push_back(m);
    }

    // The PALs read and blown one fuse at a time with switched VCC number
    // each fuse by the walk's own counter, so their maps are one-to-one by
    // construction and have no row here.
    //
    // One-time PALs by row, column and lane: the row- and column-group
    // records (c + 32r + 256k; c + 40r + 320k; c + 40r + 160k over ten
    // lanes; the word-written record takes the first one's map) and the records
    // blown through their outputs (32r + c + 256k; 40r + c + 320k; 40x + y
    // over 64 terms x 40 lines).
    struct PalCase {
        int algo;
        std::uint32_t fuses;
        bool outputs;
        std::vector<Literal> literals;
    };
    const PalCase pals[] = {
        {270, 2048, false, {{{1, 12, 1}, 12 + 32 + 256}, {{7, 31, 7}, 31 + 32 * 7 + 256 * 7}}},
        {271, 2560, false, {{{1, 2, 3}, 2 + 40 + 320 * 3}, {{7, 39, 7}, 39 + 280 + 320 * 7}}},
        {274, 1600, false, {{{2, 4, 4}, 4 + 80 + 160 * 4}, {{3, 39, 9}, 39 + 120 + 160 * 9}}},
        {282, 2048, true, {{{1, 12, 1}, 32 + 12 + 256}, {{7, 31, 7}, 224 + 31 + 256 * 7}}},
        {281, 2048, true, {{{2, 5, 3}, 64 + 5 + 256 * 3}, {{0, 31, 0}, 31}}},
        {313, 2560, true, {{{1, 2, 3}, 40 + 2 + 320 * 3}, {{7, 39, 7}, 280 + 39 + 320 * 7}}},
        {286, 2560, true, {{{2, 5, 0}, 40 * 2 + 5}, {{63, 39, 0}, 40 * 63 + 39}}},
    };
    for (const PalCase& c : pals)
        maps.push_back({"one-time PAL " + std::to_string(c.algo), c.fuses,
                        [c](const Visit& v) {
                            const OtpPalShape s = c.outputs ? OtpPalOutputShape(c.algo) : OtpPalGroupShape(c.algo);
                            ASSERT_GT(s.rows, 0);
                            for (int r = 0; r < s.rows; ++r)
                                for (int col = 0; col < s.columns; ++col)
                                    for (int k = 0; k < s.lanes; ++k)
                                        v({r, col, k}, c.outputs ? OtpPalOutputFuse(c.algo, r, col, k)
                                                                 : OtpPalGroupFuse(c.algo, r, col, k));
                        },
                        c.literals});

    // One-time PALs selected by VIHH: the cells of the shape's term and line
    // masks numbered in order, term outer (shape 0: terms 0, 1, 8, 9, ...
    // 72, 73 and lines 0-5, 8, 9, 12, 13, ... 32, 33, 36-39; shape 1: terms
    // 8-11, 16, 17, ... 56, 57, 64-67, lines 0-9, 12, 13, ... 28, 29, 32-39;
    // shape 2: terms 16-19, 24-27, 32, 33, 40, 41, 48-51, 56-59, lines 0-13,
    // 16, 17, 20, 21, 24, 25, 28-39; shape 3 terms 32-47; shape 4 terms 0-3,
    // 8-11, ...; shape 5 terms 8-71; shape 6 all, 40 x + y).
    struct VihhCase {
        int type;
        std::uint32_t fuses;
        std::vector<Literal> literals;
    };
    const VihhCase vihh[] = {
        {0, 480, {{{0, 8}, 6}, {{1, 0}, 24}, {{8, 39}, 2 * 24 + 23}, {{73, 39}, 479}}},
        {1, 560, {{{8, 0}, 0}, {{11, 12}, 3 * 28 + 10}, {{64, 0}, 16 * 28}}},
        {2, 640, {{{16, 0}, 0}, {{24, 16}, 4 * 32 + 14}, {{59, 39}, 639}}},
        {3, 640, {{{32, 0}, 0}, {{40, 1}, 8 * 40 + 1}, {{47, 39}, 639}}},
        {4, 1600, {{{9, 2}, 5 * 40 + 2}, {{75, 39}, 1599}}},
        {5, 2560, {{{8, 0}, 0}, {{20, 3}, 12 * 40 + 3}, {{71, 39}, 2559}}},
        {6, 3200, {{{5, 7}, 207}, {{79, 39}, 3199}}},
    };
    for (const VihhCase& c : vihh)
        maps.push_back({"VIHH PAL shape " + std::to_string(c.type), c.fuses,
                        [type = c.type](const Visit& v) {
                            ForCells273(type, [&](int x, int y, std::uint32_t n) {
                                v({x, y}, n);
                                return 1;
                            });
                        },
                        c.literals});

    // The ten-output PAL in sections (section, column, term, output):
    // section 0 bit 1 fuse a and bit 8 fuse 5764 + a; section 1 Base[i] +
    // 44 b + a while b is at most the output's term count (8, 10, 12, 14,
    // 16, 16, 14, 12, 10, 8; bases 44, 440, ..., 2156, ...); section 2 5808
    // + 2i + a; section 3 (SubAlgo 1) 5828 + i.
    for (const int sub : {0, 1})
        maps.push_back({"ten-output PAL SubAlgo " + std::to_string(sub), sub ? 5838u : 5828u,
                        [sub](const Visit& v) {
                            for (int section = 0; section < (sub ? 4 : 3); ++section) {
                                const OtpPalShape s = OtpPal310Section(section);
                                for (int b = 0; b < s.rows; ++b)
                                    for (int a = 0; a < s.columns; ++a)
                                        for (int i = 0; i < s.lanes; ++i)
                                            v({section, a, b, i}, OtpPal310Fuse(section, a, b, i));
                            }
                        },
                        {{{0, 5, 0, 8}, 5764 + 5},
                         {{1, 43, 8, 0}, 44 + 44 * 8 + 43},
                         {{1, 0, 9, 0}, -1},
                         {{1, 0, 16, 4}, 2156 + 44 * 16},
                         {{2, 1, 0, 9}, 5808 + 18 + 1}}});

    // The logic array: AND 40t + c, OR 40t + 32 + k, polarity 1920 + k.
    maps.push_back({"logic array", 1928,
                    [](const Visit& v) {
                        for (int t = 0; t < 48; ++t) {
                            for (int c = 0; c < 32; ++c) v({0, t, c}, FplaAndFuse(t, c));
                            for (int k = 0; k < 8; ++k) v({1, t, k}, FplaOrFuse(t, k));
                        }
                        for (int k = 0; k < 8; ++k) v({2, 0, k}, FplaPolarityFuse(k));
                    },
                    {{{0, 3, 5}, 40 * 3 + 5}, {{1, 3, 2}, 40 * 3 + 32 + 2}, {{2, 0, 7}, 1927}}});

    // Electrically erasable PLDs cell by cell; a position is the cell's
    // plane, row code and column code and the bit of its word.
    //   own 20-pin map: rows m, row code 8 - m, columns ColMap[c] (1, 3, 2,
    //     4, ...): 288m + 36(7 - i) + c; row code 10 bit 0 2628 + c; column
    //     37 bit 2k + 1 2664 + 4m + k;
    //   22V10 kind: 352r + 44i + c, row 16 5632 + 44i + c; row codes 17 up at
    //     column 44 5809 + 2r on bit 2 (deep: 5808 + 4r on bits 0, 2, 4, 6,
    //     column 63 bit 7 - i 5849 + 8r + i);
    //   row-mask kind: 44(RowStart[r] + n) for the n-th set bit of the row's
    //     mask (row 5 C0h from term 34, row 14, code 16, 0Fh from term 88);
    //     column 44 4048 + 4r on bits 0, 2, 4, 6;
    //   36-column kind: 288r + 36i + c, row 14 (code 16) bit 4 4032 + c with
    //     column 20 coded 24; column 63 4102 + 8r + i;
    //   PA7024: 168(TermStart[r] + i) + c (TermStart 5 = 16), row 10 13440 +
    //     84i + c, column 208 bit 7 - i 14024 + 8r + i (row code of r 5: 6);
    //   PA7128: 1008r + 126i + c; column 255 8479 + i; column 197 bit 3 8487;
    //   PA7140: row 0 bits 0, 1 124i + c and bits 2 up 248 + 176(i - 2) + c;
    //     rows 1-14 1304 + 1408(r - 1) + 176i + c.
    struct EeCase {
        const char* name;
        std::span<const EeSection> sections;
        std::uint32_t fuses;
        std::vector<Literal> literals;
    };
    const EeCase ees[] = {
        {"EE 20-pin own map", Ee20Sections(), 2696,
         {{{0, 7, 1, 2}, 288 + 36 * 5}, {{0, 10, 4, 0}, 2628 + 3}, {{0, 6, 37, 3}, 2664 + 8 + 1}}},
        {"EE 22V10", EeRowColumnSections(202, 0), 5828,
         {{{0, 2, 5, 3}, 352 * 2 + 44 * 3 + 5}, {{0, 16, 7, 3}, 5632 + 44 * 3 + 7}, {{0, 20, 44, 2}, 5809 + 6}}},
        {"EE 22V10 deep", EeRowColumnSections(202, 1), 5873,
         {{{0, 20, 44, 4}, 5808 + 12 + 2}, {{0, 30, 63, 7}, 5849 + 8}}},
        {"EE row masks", EeRowColumnSections(201, 0), 4088,
         {{{0, 5, 5, 7}, 44 * 35 + 5}, {{0, 5, 5, 0}, -1}, {{0, 16, 43, 0}, 44 * 88 + 43}, {{0, 19, 44, 6}, 4048 + 8 + 3}}},
        {"EE 36 columns", EeRowColumnSections(203, 0), 4166,
         {{{0, 2, 5, 3}, 288 * 2 + 36 * 3 + 5}, {{0, 16, 24, 4}, 4032 + 20}, {{0, 19, 63, 5}, 4102 + 16 + 5}}},
        {"PA7024", PaSections(204), 14088,
         {{{0, 5, 3, 0}, 168 * 16 + 3}, {{0, 10, 1, 2}, 13440 + 84 * 2 + 1}, {{0, 6, 208, 7}, 14024 + 8 * 5}}},
        {"PA7128", PaSections(205), 8488,
         {{{0, 2, 5, 3}, 1008 * 2 + 126 * 3 + 5}, {{0, 0, 255, 0}, 8479}, {{0, 0, 197, 3}, 8487}}},
        {"PA7140", PaSections(206), 22103,
         {{{0, 0, 9, 1}, 124 + 9}, {{0, 0, 9, 2}, 248 + 9}, {{0, 2, 4, 1}, 1304 + 1408 + 176 + 4}}},
    };
    for (const EeCase& c : ees)
        maps.push_back({c.name, c.fuses,
                        [sections = c.sections](const Visit& v) {
                            for (const EeSection& s : sections)
                                for (int r = s.row0; r < s.rowEnd; ++r)
                                    for (int col = s.col0; col < s.colEnd; ++col) {
                                        const EeCell e = s.at(r, col);
                                        for (int i = 0; i < 8; ++i)
                                            v({e.plane, e.rowCode, e.colCode, i}, e.fuse[static_cast<std::size_t>(i)]);
                                    }
                        },
                        c.literals});

    // The 20-pin part programmed from a 16V8-layout map, in each mode with
    // the AC1 and XOR fuses clear; a position is the cell's section, row
    // code, column code and bit. Row codes 8, 7, ... 1 for rows 0-7, 9 for
    // row 8; array bit 7 - i 32(8r + i) + c (the complex mode 32(8r + i + 1)
    // + c, its row 8 256i + c) at column ColMap16[mode][c] (5, 7, 1, 3, 9,
    // 11, 33, ... / 5, 7, 1, 3, ...); the mode cell (9, 37) bits 6 and 4
    // M0 2192 and M1 2193; a macrocell's configuration cell at column 37
    // bit 0 XOR 2048 + r, bit 1 AC1 2120 + r; term-disable cells from column
    // 21 / 33 / 1 bit 7 - i 2128 + 8r + i (complex: + 1, row 8 2128 + 8i),
    // programmed at four columns, the simple mode's row 8 the AC1 fuses; the
    // signature at row code 10, column UesCol[mode][c] (1-20, 25-36 / 1-32),
    // bit 1 2056 + 2c and bit 0 2057 + 2c; the registered mode's AC1 copy at
    // (9, 4).
    struct P16Case {
        int mode;
        bool program;
        std::vector<Literal> literals;
    };
    const P16Case p16[] = {
        {0, false,
         {{{0, 6, 33, 4}, 32 * (16 + 3) + 6}, {{4, 10, 25, 1}, 2096}, {{1, 9, 37, 6}, 2192}, {{1, 9, 37, 4}, 2193},
          {{2, 5, 37, 1}, 2123}, {{3, 7, 21, 5}, 2138}}},
        {1, false, {{{0, 9, 3, 2}, 256 * 5 + 3}, {{0, 8, 5, 7}, 32}, {{0, 8, 5, 0}, -1}, {{4, 10, 32, 0}, 2119},
                    {{3, 9, 33, 3}, 2160}}},
        {2, false, {{{0, 8, 35, 7}, 2}, {{0, 9, 5, 7}, -1}}},
        {0, true, {{{3, 9, 23, 1}, 2126}, {{3, 8, 24, 0}, 2128 + 7}}},
        {1, true, {{{3, 1, 36, 7}, 2128 + 57}}},
        {2, true, {{{5, 9, 4, 7}, 2120}, {{3, 8, 4, 7}, 2128}}},
    };
    for (const P16Case& c : p16) {
        std::map<std::uint32_t, int> times;
        if (c.program) {
            for (std::uint32_t n = 2128; n < 2192; ++n) times[n] = 4;
            for (std::uint32_t n = 2120; n < 2128; ++n) times[n] = c.mode == 0 ? 5 : c.mode == 2 ? 2 : 1;
        }
        maps.push_back({std::string("16V8 layout ") + (c.program ? "programmed" : "read") + " in mode " +
                            std::to_string(c.mode),
                        2194,
                        [c](const Visit& v) {
                            for (std::uint32_t r = 0; r < 8; ++r) {
                                SetBufBit(2048 + r, 0);
                                SetBufBit(2120 + r, 0);
                            }
                            for (const P16Cell& p : P16CV8Cells(c.mode, c.program))
                                for (int b = 0; b < 8; ++b)
                                    v({p.section, p.cell.rowCode, p.cell.colCode, b}, p.cell.fuse[static_cast<std::size_t>(b)]);
                        },
                        c.literals, times});
    }

    // 64-bit rows in physical order. Read: word m, bit b of array row r is
    // (7 - b) x 256 + 32m + r (the 20V8 kind: x 320 + 40m); the user row
    // 2056 + m + 8b (2568 + ...), the row after it 2135 + 8b - m (2647 + ...);
    // bit b of row 60 is 2055 - b. Shifted: position j of an array row is
    // (63 - j) x 32 + r (x 40), row 33 2128 + j; rows 60 and 61 shift each
    // fuse eight times, rows 62 and 63 their fuse eight times and at the 56
    // other positions the fuse shifted last (2120, 2192; the 20V8 kind 2632,
    // 2704), as the family does.
    for (const int algo : {207, 208}) {
        const bool wide = algo == 208;
        const std::uint32_t fuses = static_cast<std::uint32_t>(Row64FuseCount(algo));
        const auto rows = [algo](const std::function<void(int)>& f) {
            for (int i = 0; i < Row64WalkRows(algo); ++i) f(Row64WalkRow(algo, i));
        };
        maps.push_back({"64-bit rows read " + std::to_string(algo), fuses,
                        [algo, rows](const Visit& v) {
                            rows([&](int row) {
                                for (int w = 0; w < Row64Words(algo, row); ++w)
                                    for (int b = 0; b < 8; ++b) v({row, w, b}, Row64ReadFuse(algo, row, w, b));
                            });
                        },
                        wide ? std::vector<Literal>{{{39, 7, 0}, 7 * 320 + 280 + 39},
                                                    {{40, 1, 1}, 2568 + 1 + 8},
                                                    {{41, 3, 2}, 2647 + 16 - 3}}
                             : std::vector<Literal>{{{5, 2, 3}, 4 * 256 + 64 + 5},
                                                    {{33, 0, 0}, 2135},
                                                    {{60, 0, 7}, 2055 - 7},
                                                    {{62, 0, 6}, -1}}});
        std::map<std::uint32_t, int> times;
        const std::uint32_t row60 = wide ? 2560 : 2048, row61 = wide ? 2632 : 2120, row62 = wide ? 2704 : 2192;
        for (std::uint32_t k = 0; k < 8; ++k) times[row60 + k] = times[row61 + k] = 8;
        times[row61] = 8 + 56;
        times[row62] = 8 + 56;
        times[row62 + 1] = 8;
        maps.push_back({"64-bit rows shifted " + std::to_string(algo), fuses,
                        [algo, rows](const Visit& v) {
                            rows([&](int row) {
                                for (int j = 0; j < 64; ++j) v({row, j}, Row64ShiftFuse(algo, row, j));
                            });
                        },
                        wide ? std::vector<Literal>{{{62, 0}, 2632}, {{62, 63}, 2704}, {{41, 9}, 2649}}
                             : std::vector<Literal>{{{5, 0}, 63 * 32 + 5}, {{32, 0}, 2056 + 7}, {{33, 5}, 2133}},
                        times});
    }

    // Strobed rows, 160 terms x 40 inputs. Read: step i, word l, output b
    // (word bit 15 - b up to output 7, b - 8 above) is i + 40l + 400b; steps
    // 40-44 output b (word bit b) 6400 + i + 5b, from output 8 6435 + i - 5b;
    // step 45 6480 on word bit 9. Shifted: position j (159 - j) x 40 + i up
    // to 79, then 400g + 40(9 - t) + i; steps 40-45 shift each of fuses
    // 6400-6481 ten times.
    maps.push_back({"strobed rows read", 6482,
                    [](const Visit& v) {
                        for (int step = 0; step < 46; ++step)
                            for (int w = 0; w < StrobeRowWords(step); ++w)
                                for (int bit = 0; bit < 16; ++bit) v({step, w, bit}, StrobeRowReadFuse(step, w, bit));
                    },
                    {{{3, 2, 15}, 3 + 80}, {{3, 2, 7}, 3 + 80 + 400 * 15}, {{40, 0, 0}, 6440}, {{45, 0, 9}, 6480}}});
    std::map<std::uint32_t, int> tenTimes;
    for (std::uint32_t n = 6400; n < 6482; ++n) tenTimes[n] = 10;
    maps.push_back({"strobed rows shifted", 6482,
                    [](const Visit& v) {
                        for (int step = 0; step < 46; ++step)
                            for (int j = 0; j < StrobeRowShiftBits(step); ++j) v({step, j}, StrobeRowShiftFuse(step, j));
                    },
                    {{{3, 0}, 159 * 40 + 3}, {{3, 80}, 360 + 3}, {{40, 150}, 6360 + 40 + 35}},
                    tenTimes});

    // Rows read through the outputs: word w of input row r behind output m
    // is the block's first fuse + inputs x w + r while w is below the
    // block's rows (first fuses 5368, 4884, ... 0 and rows 10, 11, ... 10;
    // the 52-input kind 7280, 6812, ... 0 and rows 10, 9, ... 10). The
    // sixteen-output kind: word m behind output b is term T[b][C[b] - 1 - m]
    // x 58 + r (T[0] = 8, 0-7 and C 9, 8, 12, ... in geometry 0; T[0] = 9,
    // 8, 10, 0-7, T[8] = 186, 185, 187, 177-184, T[15] = 11-18, 21, 20, 19
    // in geometry 1), architecture row 61 + t A[b] + t, row 69 R[b]
    // (10324, 10340, 10356, ...; R[2] 10364, R[3] 10382). The ten-output
    // kind: word k behind output l is (8l + k) x 40 + r, row 63 3200 + l.
    // The user-signature fuses are no row's.
    struct BlockCase {
        int algo, sub;
        std::uint32_t fuses;
        std::vector<Literal> literals;
    };
    const BlockCase blocks[] = {
        {209, 0, 5828, {{{5, 1, 1}, 4884 + 44 + 5}, {{43, 9, 9}, 9 * 44 + 43}, {{0, 10, 1}, 4884 + 440}, {{0, 10, 0}, -1}}},
        {240, 0, 7848, {{{51, 9, 11}, 9 * 52 + 51}, {{0, 8, 1}, 6812 + 8 * 52}, {{2, 9, 1}, -1}}},
        {240, 1, 7848, {{{1, 0, 0}, 7280 + 1}, {{2, 3, 5}, 3900 + 3 * 52 + 2}}},
        {393, 0, 10460,
         {{{5, 0, 0}, 7 * 58 + 5}, {{3, 8, 0}, 8 * 58 + 3}, {{0, 9, 0}, -1}, {{61, 0, 2}, 10356},
          {{68, 0, 8}, 10452 + 7}, {{69, 0, 3}, 10382}, {{69, 0, 0}, -1}}},
        {393, 1, 11040,
         {{{57, 0, 15}, 19 * 58 + 57}, {{0, 2, 15}, 21 * 58}, {{1, 10, 8}, 186 * 58 + 1}, {{69, 0, 10}, 11007},
          {{64, 0, 15}, 10912 + 3}}},
        {210, 0, 3210, {{{7, 3, 2}, (8 * 2 + 3) * 40 + 7}, {{39, 7, 9}, 79 * 40 + 39}, {{63, 0, 4}, 3204}}},
    };
    for (const BlockCase& c : blocks)
        maps.push_back({"output rows " + std::to_string(c.algo) + " SubAlgo " + std::to_string(c.sub), c.fuses,
                        [c](const Visit& v) {
                            for (const int row : OutputRowRows(c.algo, c.sub))
                                for (int w = 0; w < OutputRowWords(c.algo, row); ++w)
                                    for (int m = 0; m < OutputRowOutputs(c.algo); ++m)
                                        v({row, w, m}, OutputRowReadFuse(c.algo, c.sub, row, w, m));
                        },
                        c.literals});

    // The same rows shifted for programming: position k of input row r is
    // term (length - 1 - k) x inputs + r; for the sixteen-output kind the
    // positions run through the outputs, C[b] of them each, output b's k-th
    // carrying T[b][k] x 58 + r, and each architecture row shifts an
    // output's one fuse C[b] times. The architecture rows of the others
    // shift runs: the 44-input kind 5826 - 2j (row 60) or 5827 - 2j (row
    // 61) from run start j (6, 14, 22, 46, 54, 70, 86, 102, 110, 126),
    // repeating before the first start the fuse the previous row shifted
    // last (43, 5808); the 52-input kind 7811 + 12t - n in row 60 + t, n the
    // run ends below k (6, 14, 22, 30, 54, 70, 78, 94, 110, 126, 134, 142 or
    // 10, 22, 35, 48, 61, 74, 87, 100, 113, 126, 138, 149), so that with
    // the first list positions 143-149 carry the fuse below the row's run
    // (7799, an array fuse, in row 60); the ten-output kind's row 63 3209 -
    // k / 8 at every eighth position, the others none.
    const auto runTimes = [](std::map<std::uint32_t, int>& times, std::uint32_t top, std::vector<int> bounds,
                             int length, bool starts) {
        // Each fuse named once per position of its run.
        for (int k = 0; k < length; ++k) {
            const auto n = std::count_if(bounds.begin(), bounds.end(), [&](int e) { return starts ? e <= k : e < k; });
            ++times[top - static_cast<std::uint32_t>(starts ? 2 * (n - 1) : n)];
        }
    };
    std::map<std::uint32_t, int> times209;
    const std::vector<int> starts209 = {6, 14, 22, 46, 54, 70, 86, 102, 110, 126};
    runTimes(times209, 5826, starts209, 132, true);
    runTimes(times209, 5827, starts209, 132, true);
    // Before the first start: row 60 repeats fuse 43, row 61 fuse 5808.
    times209.erase(5826 + 2);
    times209.erase(5827 + 2);
    times209[43] = 1 + 6;
    times209[5808] += 6;
    std::map<std::uint32_t, int> times240[2];
    const std::vector<int> ends240[2] = {{6, 14, 22, 30, 54, 70, 78, 94, 110, 126, 134, 142},
                                         {10, 22, 35, 48, 61, 74, 87, 100, 113, 126, 138, 149}};
    for (int sub = 0; sub < 2; ++sub) {
        for (std::uint32_t t = 0; t < 4; ++t) runTimes(times240[sub], 7811 + 12 * t, ends240[sub], 150, false);
        if (times240[sub].count(7799)) ++times240[sub][7799];  // also its array position
    }
    struct Geometry {
        std::vector<int> c, a, r;
    };
    const Geometry geometry[2] = {
        {{9, 8, 12, 16, 16, 12, 8, 9, 8, 8, 12, 16, 16, 12, 8, 8},
         {10324, 10340, 10356, 10374, 10392, 10410, 10428, 10444, 10452, 10436, 10419, 10401, 10383, 10365, 10348,
          10332},
         {0, 0, 10364, 10382, 10400, 10418, 0, 0, 0, 0, 10427, 10409, 10391, 10373, 0, 0}},
        {{11, 8, 12, 16, 16, 12, 8, 11, 11, 8, 12, 16, 16, 12, 8, 11},
         {10904, 10920, 10936, 10954, 10972, 10990, 11008, 11024, 11032, 11016, 10999, 10981, 10963, 10945, 10928,
          10912},
         {0, 0, 10944, 10962, 10980, 10998, 0, 0, 0, 0, 11007, 10989, 10971, 10953, 0, 0}},
    };
    std::map<std::uint32_t, int> times393[2];
    for (int g = 0; g < 2; ++g)
        for (std::size_t b = 0; b < 16; ++b) {
            for (int t = 0; t < 8; ++t) times393[g][static_cast<std::uint32_t>(geometry[g].a[b] + t)] = geometry[g].c[b];
            if (geometry[g].r[b]) times393[g][static_cast<std::uint32_t>(geometry[g].r[b])] = geometry[g].c[b];
        }
    struct ShiftCase {
        int algo, sub;
        std::uint32_t fuses;
        std::map<std::uint32_t, int> times;
        std::vector<Literal> literals;
    };
    const ShiftCase shifts[] = {
        {209, 0, 5828, times209,
         {{{0, 0}, 131 * 44}, {{43, 131}, 43}, {{60, 3}, 43}, {{60, 6}, 5826}, {{60, 126}, 5808}, {{61, 0}, 5808},
          {{61, 131}, 5809}}},
        {240, 0, 7848, times240[0],
         {{{0, 0}, 149 * 52}, {{60, 0}, 7811}, {{60, 7}, 7810}, {{60, 143}, 7799}, {{63, 149}, 7835}}},
        {240, 1, 7848, times240[1], {{{61, 11}, 7822}, {{62, 149}, 7824}}},
        {393, 0, 10460, times393[0],
         {{{2, 0}, 8 * 58 + 2}, {{2, 8}, 7 * 58 + 2}, {{4, 9}, 17 * 58 + 4}, {{4, 177}, 16 * 58 + 4},
          {{61, 0}, 10324}, {{68, 177}, 10339}, {{69, 20}, 10364}, {{69, 0}, -1}}},
        {393, 1, 11040, times393[1], {{{0, 8}, 5 * 58}, {{57, 184}, 18 * 58 + 57}, {{1, 96}, 187 * 58 + 1}}},
        {210, 0, 3210, {}, {{{0, 0}, 79 * 40}, {{39, 79}, 39}, {{63, 0}, 3209}, {{63, 72}, 3200}, {{63, 1}, -1}}},
    };
    for (const ShiftCase& c : shifts)
        maps.push_back({"output rows shifted " + std::to_string(c.algo) + " SubAlgo " + std::to_string(c.sub),
                        c.fuses,
                        [c](const Visit& v) {
                            for (const int row : OutputRowRows(c.algo, c.sub))
                                for (int k = 0; k < OutputRowLength(c.algo, c.sub); ++k)
                                    v({row, k}, OutputRowShiftFuse(c.algo, c.sub, row, k));
                        },
                        c.literals, c.times});

    // One-hot JTAG rows: row r position i is r + 80i, rows 66-79 sparse (the
    // 202-bit kind: positions 0 and 5 in rows 69, 73, 75, 77 only, then
    // every sixth from 11); on the 378-bit kind position 0 of row 79 is the
    // first extra bit (201000, counted here as the fuse after the array).
    struct OneHotCase {
        int bits;
        std::int64_t (*map)(int, int);
        std::vector<Literal> literals;
    };
    const OneHotCase oneHot[] = {
        {202, RowBits202_315,
         {{{3, 2}, 3 + 160}, {{65, 201}, 65 + 80 * 201}, {{69, 5}, 69 + 400}, {{66, 11}, 66 + 880}, {{79, 0}, -1}}},
        {378, RowBits378_315, {{{3, 2}, 3 + 160}, {{65, 377}, 65 + 80 * 377}, {{79, 0}, 80 * 378}, {{66, 197}, -1}}},
    };
    for (const OneHotCase& c : oneHot) {
        const auto array = static_cast<std::uint32_t>(80 * c.bits);
        FuseMap m{"one-hot JTAG " + std::to_string(c.bits) + " bits", array + 1,
                  [c, array](const Visit& v) {
                      for (int row = 0; row < kRows315; ++row)
                          for (int i = 0; i < c.bits; ++i) {
                              const std::int64_t f = c.map(row, i);
                              v({row, i}, f == kExtraFuse315 ? array : f);
                          }
                  },
                  c.literals};
        m.onto = false;
        maps.push_back(m);
    }

    // JTAG CPLD family: row r bit i is r x (row bits) + i for each array
    // geometry; the 32-bit user signature after the array, its register bit
    // i at the signature's last fuse - i.
    for (const CpldGeom364& g : CpldGeomTbl_364) {
        const auto array = static_cast<std::uint32_t>(g.rows * g.rowBits);
        const int bits = g.rowBits;
        FuseMap m{"JTAG CPLD " + std::to_string(g.rows) + " x " + std::to_string(bits), array + 32,
                  [g, array](const Visit& v) {
                      const auto ues = CurDev.UesAddr;
                      const auto uesLen = CurDev.UesLen;
                      CurDev.UesAddr = array;
                      CurDev.UesLen = 32;
                      for (int row = -1; row < g.rows; ++row)
                          for (int i = 0; i < (row < 0 ? 32 : g.rowBits); ++i) v({row, i}, FuseOf_364(g.rowBits, row, i));
                      CurDev.UesAddr = ues;
                      CurDev.UesLen = uesLen;
                  },
                  {{{2, 5}, 2 * bits + 5}, {{-1, 0}, array + 31}, {{-1, 31}, array}}};
        maps.push_back(m);
    }

    // JTAG CPLDs with a mode entry: the position table built at power-up,
    // 256 entries a row (entry 864 + 80i + j is 96j + i; the 48-macrocell
    // part's 8544 + 80i + j 16320 + 5j + i, its last row's entries from
    // 16664 16710 + k; the 96-macrocell part's 1296 on 32160 + k, 9408 + 80i
    // + j 32640 + 9j + i, 33888 + k 34089 + m + 9(e - 3) for e = k mod 8 of 3
    // or more, 33960 + k 34134 + k). The last row's sub-rows name their first
    // fuses three times each (two and four at the ends); the security
    // position carries none. The table leaves some numbers unnamed (the
    // 48-macrocell part's 15792-15839), so the map is one-to-one but not onto.
    struct EntryCase {
        int algo;
        void (*build)();
        std::uint32_t fuses;
        std::map<std::uint32_t, int> shared;
        std::vector<Literal> literals;
    };
    const EntryCase entries[] = {
        {kAlgoJtagCpld326, BuildFusePosMap_326, 16806,
         {{16720, 2}, {16721, 3}, {16722, 3}, {16723, 3}, {16724, 4}},
         {{{865}, 96}, {{8544 + 160 + 3}, 16320 + 15 + 2}, {{16624 + 50}, 16710 + 50}, {{100}, 15360 + 100}}},
        {kAlgoJtagCpld327, BuildFusePosMap_327, 34190,
         {{34080, 2}, {34081, 3}, {34082, 3}, {34083, 3}, {34084, 3}, {34085, 3}, {34086, 3}, {34087, 3}, {34088, 4}},
         {{{1296}, 32160}, {{9408 + 80 + 2}, 32640 + 9 * 2 + 1}, {{33888 + 11}, 34089 + 1}, {{33960 + 55}, 34134 + 55}}},
    };
    for (const EntryCase& c : entries) {
        FuseMap m{"mode-entry JTAG " + std::to_string(c.algo), c.fuses,
                        [c](const Visit& v) {
                            c.build();
                            const int security = FusePosSecurityEntry(c.algo);
                            for (int e = 0; e < FusePosEntries(c.algo); ++e)
                                if (e != security) v({e}, FusePosMap(e));
                        },
                        c.literals, c.shared};
        m.onto = false;
        maps.push_back(m);
    }

    return maps;
}

// One map: every fuse walked lies in the map and is named as often as the
// map says (once, unless stated), and each hand-worked position holds.
void Check(const FuseMap& m) {
    std::vector<int> hits(m.fuses, 0);
    std::map<Pos, std::int64_t> at;
    int outside = 0;
    m.walk([&](const Pos& p, std::int64_t f) {
        at[p] = f;
        if (f < 0) return;
        if (f >= static_cast<std::int64_t>(m.fuses)) {
            ++outside;
            return;
        }
        ++hits[static_cast<std::size_t>(f)];
    });
    EXPECT_EQ(outside, 0);
    for (std::uint32_t n = 0; n < m.fuses; ++n) {
        const auto t = m.times.find(n);
        if (m.onto || t != m.times.end())
            ASSERT_EQ(hits[n], t == m.times.end() ? 1 : t->second) << "fuse " << n;
        else
            ASSERT_LE(hits[n], 1) << "fuse " << n;
    }
    for (const Literal& l : m.literals) {
        const auto it = at.find(l.at);
        ASSERT_NE(it, at.end()) << "position " << l.at[0] << "/" << l.at[1] << "/" << l.at[2] << " not walked";
        EXPECT_EQ(it->second, l.fuse) << "position " << l.at[0] << "/" << l.at[1] << "/" << l.at[2] << "/"
                                      << l.at[3];
    }
}

TEST(PldFuseMaps, EveryMapIsInRangeOneToOneAndHoldsItsHandWorkedPositions) {
    for (const FuseMap& m : Maps()) {
        SCOPED_TRACE(m.name);
        Check(m);
    }
}

}  // namespace
}  // namespace fennick::test
