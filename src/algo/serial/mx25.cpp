#include "algo/serial/mx25.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "algo/serial/any_register.h"
#include "algo/serial/family_record.h"
#include "algo/serial/flash_array.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/mx25_core.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_modes.h"
#include "algo/serial/spi_ports.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/spi.h"
#include "engine/bus/spi2.h"
#include "engine/op_state.h"
#include "engine/sector_map.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgMacronix = 30;
constexpr std::uint16_t kJedecMacronix = 0xC2;
constexpr std::uint32_t K = 1024, M = 1024 * 1024;
constexpr std::uint32_t k16M = 16 * M;

// --- The two families -----------------------------------------------------

struct Family {
    int algo;
    const char* banner;
    const char* initName;
    bool multiMode;           // mode byte from SubAlgo, layouts 14 and 15, configuration register 2
    std::uint32_t eraseUnit;  // family field A in ms
    int eraseOp;              // set-up op of Erase
    std::uint32_t srWriteTime;
    std::uint32_t svMask, svStatus, svConfig, svConfig2, svSecurity, svLock, svFastBoot, svPassword;
};

constexpr Family k560{kAlgoMx25,
                      "__SMX25xx2Y2_560",
                      "Init_SMX25xx2Y2_560()",
                      false,
                      3000,
                      kSfProgram,
                      100,
                      17764,
                      17766,
                      17767,
                      0,
                      17768,
                      17769,
                      17771,
                      17775};
constexpr Family k559{kAlgoMx25Multi,
                      "__SMX25xx3Y2_559",
                      "Init_SMX25xx3Y2_559()",
                      true,
                      5000,
                      kSfErase,
                      300,
                      18074,
                      18076,
                      18077,
                      18078,
                      18079,
                      18080,
                      18082,
                      18086};

const Family& FamilyOf(int algo) { return algo == kAlgoMx25Multi ? k559 : k560; }

// --- Device tables ----------------------------------------------------------

struct Mx25Dev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t vcc;  // 10 mV
    std::uint16_t page;
    std::uint16_t tpwp;  // page-program polling limit
    std::uint16_t eraseA;
    std::uint32_t features;
    std::uint16_t map;  // sector map of the per-sector protection and lock register
    bool confirmed;
};

// Sizes follow the part numbers; identifiers, supplies, page sizes, erase
// factors and feature words come from the data sheets where a row is marked
// confirmed, and from the nearest part of the same generation otherwise.
// clang-format off
constexpr Mx25Dev k560Devices[] = {
    {"MX25U12843G", 16 * M, 0x2538, 190, 256, 150, 40, 0x31133213, 13, false},
    {"MX25U25645G", 32 * M, 0x2539, 190, 256, 150, 75, 0x31133213, 14, true},
    {"MX25U6472F", 8 * M, 0x2537, 180, 256, 150, 20, 0x00002113, 0, false},
    {"MX25U12872F", 16 * M, 0x2538, 180, 256, 150, 40, 0x20002113, 0, false},
    {"MX25U3232F", 4 * M, 0x2536, 180, 256, 150, 10, 0x00002113, 0, false},
    {"MX25U6432F", 8 * M, 0x2537, 180, 256, 150, 20, 0x00002113, 0, false},
    {"MX25U12832F", 16 * M, 0x2538, 180, 256, 150, 40, 0x20002113, 0, false},
    {"MX25L512", 64 * K, 0x2010, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25L5121E", 64 * K, 0x2210, 300, 32, 500, 1, 0x00000000, 0, true},
    {"MX25L512C", 64 * K, 0x2010, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25L1005", 128 * K, 0x2011, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25L1005A", 128 * K, 0x2011, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25L1005C", 128 * K, 0x2011, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25L1006E", 128 * K, 0x2011, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25L1021E", 128 * K, 0x2211, 300, 32, 500, 1, 0x00000000, 0, true},
    {"MX25L1025C", 128 * K, 0x2011, 300, 256, 500, 1, 0x00000005, 0, false},
    {"MX25L1026E", 128 * K, 0x2011, 300, 256, 500, 1, 0x00000005, 0, false},
    {"MX25L2005", 256 * K, 0x2012, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25L2005C", 256 * K, 0x2012, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25L2006E", 256 * K, 0x2012, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25L2025", 256 * K, 0x2012, 300, 256, 500, 1, 0x00000005, 0, false},
    {"MX25L2025C", 256 * K, 0x2012, 300, 256, 500, 1, 0x00000005, 0, false},
    {"MX25L4005", 512 * K, 0x2013, 300, 256, 500, 1, 0x00000002, 0, false},
    {"MX25L4005A", 512 * K, 0x2013, 300, 256, 500, 1, 0x00000002, 0, false},
    {"MX25L4005C", 512 * K, 0x2013, 300, 256, 500, 1, 0x00000002, 0, false},
    {"MX25L4006E", 512 * K, 0x2013, 300, 256, 500, 1, 0x00000002, 0, false},
    {"MX25L4025A", 512 * K, 0x2013, 300, 256, 500, 1, 0x00000005, 0, false},
    {"MX25L4025C", 512 * K, 0x2013, 300, 256, 500, 1, 0x00000005, 0, false},
    {"MX25L4026E", 512 * K, 0x2013, 300, 256, 500, 1, 0x00000005, 0, false},
    {"MX25L8005", 1 * M, 0x2014, 300, 256, 500, 2, 0x00000002, 0, false},
    {"MX25L8025", 1 * M, 0x2014, 300, 256, 500, 2, 0x00000005, 0, false},
    {"MX25L8006E", 1 * M, 0x2014, 300, 256, 500, 2, 0x00001105, 0, false},
    {"MX25L8035E", 1 * M, 0x2014, 300, 256, 500, 2, 0x0000210A, 0, false},
    {"MX25L1605", 2 * M, 0x2015, 300, 256, 500, 3, 0x00000006, 0, false},
    {"MX25L1605A", 2 * M, 0x2015, 300, 256, 500, 3, 0x00000002, 0, false},
    {"MX25L1605D", 2 * M, 0x2015, 300, 256, 500, 3, 0x00001104, 0, false},
    {"MX25L1606E", 2 * M, 0x2015, 300, 256, 500, 3, 0x00001107, 0, false},
    {"MX25L1635D", 2 * M, 0x2415, 300, 256, 500, 3, 0x0000110A, 0, false},
    {"MX25L1635E", 2 * M, 0x2515, 300, 256, 500, 3, 0x0000210A, 0, false},
    {"MX25L1673E", 2 * M, 0x2015, 300, 256, 500, 3, 0x0000110B, 0, false},
    {"MX25L3205", 4 * M, 0x2016, 300, 256, 500, 10, 0x00000006, 0, false},
    {"MX25L3205A", 4 * M, 0x2016, 300, 256, 500, 10, 0x00000006, 0, false},
    {"MX25L3205D", 4 * M, 0x2016, 300, 256, 500, 10, 0x00001104, 0, false},
    {"MX25L3206E", 4 * M, 0x2016, 300, 256, 500, 10, 0x00001107, 0, false},
    {"MX25L3233F", 4 * M, 0x2016, 300, 256, 150, 10, 0x00002113, 0, true},
    {"MX25L3235D", 4 * M, 0x5E16, 300, 256, 500, 10, 0x0000210A, 0, false},
    {"MX25L3235E", 4 * M, 0x5E16, 300, 256, 500, 10, 0x0000211A, 0, false},
    {"MX25L3237D", 4 * M, 0x5E16, 300, 256, 500, 10, 0x0000210A, 0, false},
    {"MX25L3255D", 4 * M, 0x9E16, 300, 256, 500, 10, 0x0000210A, 0, false},
    {"MX25L3255E", 4 * M, 0x9E16, 300, 256, 500, 10, 0x0000211A, 0, false},
    {"MX25L3273E", 4 * M, 0x2016, 300, 256, 500, 10, 0x0000211B, 0, false},
    {"MX25L3291F", 4 * M, 0x2016, 300, 256, 150, 10, 0x00002113, 0, false},
    {"MX25L6405", 8 * M, 0x2017, 300, 256, 500, 20, 0x00000008, 0, false},
    {"MX25L6405D", 8 * M, 0x2017, 300, 256, 500, 20, 0x00001104, 0, false},
    {"MX25L6406E", 8 * M, 0x2017, 300, 256, 500, 20, 0x00002107, 0, false},
    {"MX25L6433F", 8 * M, 0x2017, 300, 256, 150, 20, 0x00003113, 0, false},
    {"MX25L6435E", 8 * M, 0x2017, 300, 256, 500, 20, 0x0000211A, 0, false},
    {"MX25L6436E", 8 * M, 0x2017, 300, 256, 500, 20, 0x2010210A, 12, false},
    {"MX25L6445E", 8 * M, 0x2017, 300, 256, 500, 20, 0x2010210A, 12, false},
    {"MX25L6446E", 8 * M, 0x2017, 300, 256, 500, 20, 0x0000211A, 0, false},
    {"MX25L6455E", 8 * M, 0x2617, 300, 256, 500, 20, 0x0000211A, 0, false},
    {"MX25L6473E", 8 * M, 0x2017, 300, 256, 500, 20, 0x0000211C, 0, false},
    {"MX25L6473F", 8 * M, 0x2017, 300, 256, 150, 20, 0x0000311D, 0, false},
    {"MX25L12805D", 16 * M, 0x2018, 300, 256, 500, 40, 0x00001104, 0, false},
    {"MX25L12805N", 16 * M, 0x2018, 300, 256, 500, 60, 0x00000007, 0, true},
    {"MX25L12835E", 16 * M, 0x2018, 300, 256, 500, 40, 0x2010210A, 13, false},
    {"MX25L12845E", 16 * M, 0x2018, 300, 256, 500, 40, 0x2010210A, 13, false},
    {"MX25L12855E", 16 * M, 0x2618, 300, 256, 500, 40, 0x0000211A, 0, false},
    {"MX25L12833F", 16 * M, 0x2018, 300, 256, 150, 40, 0x60002113, 0, false},
    {"MX25L12835F", 16 * M, 0x2018, 300, 256, 150, 40, 0x60002113, 0, false},
    {"MX25L12855F", 16 * M, 0x2618, 300, 256, 150, 40, 0x60002113, 0, false},
    {"MX25L12873F", 16 * M, 0x2018, 300, 256, 150, 40, 0x60002113, 0, false},
    {"MX25L25635E", 32 * M, 0x2019, 300, 256, 500, 75, 0x2010210A, 14, false},
    {"MX25L25635F", 32 * M, 0x2019, 300, 256, 150, 75, 0x61002113, 0, false},
    {"MX25L25655F", 32 * M, 0x2619, 300, 256, 150, 75, 0x60002113, 0, false},
    {"MX25L25735E", 32 * M, 0x2019, 300, 256, 500, 75, 0x2010210A, 14, false},
    {"MX25L25735F", 32 * M, 0x2019, 300, 256, 150, 75, 0x61002113, 0, false},
    {"MX25R512F", 64 * K, 0x2810, 300, 256, 150, 1, 0x00003113, 0, false},
    {"MX25R1035F", 128 * K, 0x2811, 300, 256, 150, 1, 0x00003113, 0, false},
    {"MX25R2035F", 256 * K, 0x2812, 300, 256, 150, 1, 0x00003113, 0, false},
    {"MX25R4035F", 512 * K, 0x2813, 300, 256, 150, 1, 0x00003113, 0, false},
    {"MX25R8035F", 1 * M, 0x2814, 300, 256, 150, 2, 0x00003113, 0, false},
    {"MX25R1635F", 2 * M, 0x2815, 300, 256, 150, 3, 0x00003113, 0, false},
    {"MX25R3235F", 4 * M, 0x2816, 300, 256, 150, 10, 0x00003113, 0, false},
    {"MX25R6435F", 8 * M, 0x2817, 300, 256, 150, 20, 0x00003113, 0, false},
    {"MX25U5121E", 64 * K, 0x2530, 180, 32, 500, 1, 0x00000000, 0, true},
    {"MX25U1001E", 128 * K, 0x2531, 180, 32, 500, 1, 0x00000000, 0, true},
    {"MX25U2032E", 256 * K, 0x2532, 180, 256, 500, 1, 0x00002109, 0, false},
    {"MX25U2033E", 256 * K, 0x2532, 180, 256, 500, 1, 0x00002109, 0, false},
    {"MX25U2035F", 256 * K, 0x2532, 180, 256, 150, 1, 0x00003113, 0, false},
    {"MX25U4032E", 512 * K, 0x2533, 180, 256, 500, 1, 0x0000210A, 0, false},
    {"MX25U4033E", 512 * K, 0x2533, 180, 256, 500, 1, 0x0000210A, 0, false},
    {"MX25U4035F", 512 * K, 0x2533, 180, 256, 150, 1, 0x00003113, 0, false},
    {"MX25U8032E", 1 * M, 0x2534, 180, 256, 500, 2, 0x0000210A, 0, false},
    {"MX25U8033E", 1 * M, 0x2534, 180, 256, 500, 2, 0x0000210A, 0, false},
    {"MX25U8035E", 1 * M, 0x2534, 180, 256, 500, 2, 0x4000210A, 0, false},
    {"MX25U8035F", 1 * M, 0x2534, 180, 256, 150, 2, 0x00002113, 0, false},
    {"MX25U1635E", 2 * M, 0x2535, 180, 256, 500, 3, 0x4000210A, 0, false},
    {"MX25U1633F", 2 * M, 0x2535, 180, 256, 150, 3, 0x00002113, 0, false},
    {"MX25U1635F", 2 * M, 0x2535, 180, 256, 150, 3, 0x40002113, 0, false},
    {"MX25U3235F", 4 * M, 0x2536, 180, 256, 150, 10, 0x40002113, 0, false},
    {"MX25U6435F", 8 * M, 0x2537, 180, 256, 150, 20, 0x40002113, 0, false},
    {"MX25U12835F", 16 * M, 0x2538, 180, 256, 150, 40, 0x60002113, 0, false},
    {"MX25U25635F", 32 * M, 0x2539, 180, 256, 150, 75, 0x61002113, 0, false},
    {"MX25V512E", 64 * K, 0x2010, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25V1006E", 128 * K, 0x2011, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25V2006E", 256 * K, 0x2012, 300, 256, 500, 1, 0x00000001, 0, false},
    {"MX25V4005", 512 * K, 0x2013, 300, 256, 500, 1, 0x00000002, 0, false},
    {"MX25V4035", 512 * K, 0x2013, 300, 256, 500, 1, 0x0000110A, 0, false},
    {"MX25V8005", 1 * M, 0x2014, 300, 256, 500, 2, 0x00000002, 0, false},
    {"MX25V8035", 1 * M, 0x2014, 300, 256, 500, 2, 0x0000110A, 0, false},
    {"MX25V8035F", 1 * M, 0x2314, 300, 256, 150, 2, 0x00002113, 0, false},
    {"MX25V1606F", 2 * M, 0x2015, 300, 256, 150, 3, 0x00002113, 0, false},
    {"MX25V1635F", 2 * M, 0x2315, 300, 256, 150, 3, 0x00002113, 0, false},
    {"MX25V6433F", 8 * M, 0x2017, 300, 256, 150, 20, 0x00003113, 0, false},
    {"MX66L51235F", 64 * M, 0x201A, 300, 256, 150, 100, 0x61002113, 0, false},
    {"MX66L1G45G", 128 * M, 0x201B, 300, 256, 150, 150, 0x71133213, 17, false},
    {"MX66U1G45G", 128 * M, 0x253B, 190, 256, 150, 150, 0x31133213, 17, false},
    {"MX66U1G45G 54", 128 * M, 0x953B, 180, 256, 150, 150, 0x3113321C, 17, true},
    {"MX66U2G45G", 256 * M, 0x253C, 190, 256, 150, 150, 0x71133213, 18, true},
    {"MX66U2G45G 54", 256 * M, 0x953C, 190, 256, 150, 150, 0x7113321C, 18, false},
};

constexpr Mx25Dev k559Devices[] = {
    {"MX25V4035F", 512 * K, 0x2313, 300, 256, 150, 1, 0x00003113, 0, false},
    {"MX25V20066", 256 * K, 0x2012, 300, 256, 500, 1, 0x80002113, 0, false},
    {"MX25V40066", 512 * K, 0x2013, 300, 256, 500, 1, 0x80002113, 0, false},
    {"MX25V80066", 1 * M, 0x2014, 300, 256, 500, 2, 0x80002113, 0, false},
    {"MX25V16066", 2 * M, 0x2015, 300, 256, 500, 3, 0x80002113, 0, false},
    {"MX25L32356", 4 * M, 0x2016, 300, 256, 500, 10, 0x40002113, 0, false},
    {"MX25L64356", 8 * M, 0x2017, 300, 256, 500, 20, 0x40002113, 0, false},
    {"MX25L64736", 8 * M, 0x2017, 300, 256, 500, 20, 0x40002113, 0, false},
    {"MX25L128356", 16 * M, 0x2018, 300, 256, 500, 40, 0x40002113, 0, false},
    {"MX25L12872F", 16 * M, 0x2018, 300, 256, 150, 40, 0x40002113, 0, false},
    {"MX25L25645G", 32 * M, 0x2019, 300, 256, 150, 75, 0x7113321E, 14, false},
    {"MX25L25745G", 32 * M, 0x2019, 300, 256, 150, 75, 0x7113321E, 14, false},
    {"MX25L25773G", 32 * M, 0x2019, 300, 256, 150, 75, 0x3113321E, 14, false},
    {"MX25L51243G", 64 * M, 0x201A, 300, 256, 150, 100, 0x7113321E, 21, false},
    {"MX25L51245G", 64 * M, 0x201A, 300, 256, 150, 100, 0x7113321E, 21, false},
    {"MX25L51273G", 64 * M, 0x201A, 300, 256, 150, 100, 0x3113321E, 21, false},
    {"MX25L51245J", 64 * M, 0x201A, 300, 256, 150, 100, 0x7113321E, 21, false},
    {"MX25U1632F", 2 * M, 0x2535, 180, 256, 150, 3, 0x40002113, 0, false},
    {"MX25U16356", 2 * M, 0x2535, 180, 256, 500, 3, 0x40002113, 0, false},
    {"MX25U32356", 4 * M, 0x2536, 180, 256, 500, 10, 0x40002113, 0, false},
    {"MX25U64356", 8 * M, 0x2537, 180, 256, 500, 20, 0x40002113, 0, false},
    {"MX25U64736", 8 * M, 0x2537, 180, 256, 500, 20, 0x40002113, 0, false},
    {"MX25U12873F", 16 * M, 0x2538, 180, 256, 150, 40, 0x60002113, 0, false},
    {"MX25U12891F", 16 * M, 0x2538, 180, 256, 150, 40, 0x60002113, 0, false},
    {"MX25U12892F", 16 * M, 0x2538, 180, 256, 150, 40, 0x20123253, 13, false},
    {"MX25U25643G", 32 * M, 0x2539, 190, 256, 150, 75, 0x71133213, 14, false},
    {"MX25U51245G 54", 64 * M, 0x953A, 190, 256, 150, 100, 0x71133213, 21, false},
    {"MX66L2G45G", 256 * M, 0x201C, 300, 256, 150, 150, 0x7113321E, 18, false},
    {"MX77L6450F", 8 * M, 0x2017, 300, 256, 150, 20, 0x0000211E, 0, false},
    {"MX77L12850F", 16 * M, 0x2018, 300, 256, 150, 40, 0x0000211E, 0, false},
};
// clang-format on

constexpr std::uint64_t kVariants8 = 0x103;
constexpr std::uint64_t kVariants16 = 0x503;

constexpr std::uint8_t kModeSingle = 0x22;
constexpr std::uint8_t kModeQpi = 0xCC;
constexpr std::uint8_t kModeQpiSlowRead = 0xCD;
constexpr std::uint8_t kModeDualRead = 0x24;
constexpr std::uint8_t kModeQuad = 0x88;

constexpr const char* k559QpiSlowRead[] = {"MX25L25645G", "MX25U1632F",  "MX25U16356",  "MX25U32356", "MX25U64736",
                                           "MX25U12873F", "MX25U12891F", "MX25U25643G", "MX25L25745G"};
constexpr const char* k559QuadIo[] = {"MX77L6450F", "MX77L12850F"};
// Parts that take only 4-byte addresses.
constexpr const char* k560Addr4Only[] = {"MX25L25735E", "MX25L25735F", "MX66U1G45G 54", "MX66U2G45G 54"};
constexpr const char* k559Addr4Only[] = {"MX25U51245G 54", "MX25L25773G", "MX25L25745"};

bool Listed(std::span<const char* const> names, const char* name) {
    return std::any_of(names.begin(), names.end(), [name](const char* n) { return std::string_view(n) == name; });
}
bool NameHasAny(std::span<const char* const> parts) {
    return std::any_of(parts.begin(), parts.end(), [](const char* p) { return DevNameHas(p); });
}

// Output driver strength of the QPI entries: the configuration register value
// written with the unchanged status, and the table its low bits index.
struct DriveStrength {
    const char* name;
    std::uint8_t config;
    std::array<int, 8> ohms;
    int entries;
};
// clang-format off
constexpr DriveStrength kDrive560[] = {
    {"MX66U1G45G", 2, {146, 76, 52, 41, 34, 30, 26, 24}, 8},
    {"MX66U2G45G", 2, {146, 76, 52, 41, 34, 30, 26, 24}, 8},
};
constexpr DriveStrength kDrive559[] = {
    {"MX25U25643G (QPI)", 1, {30, 90, 45, 45, 0, 15, 15, 30}, 8},
    {"MX25U16356 (QPI)", 1, {0, 90, 45, 45, 0, 15, 15, 30}, 8},
    {"MX25U32356 (QPI)", 1, {0, 90, 45, 45, 0, 15, 15, 30}, 8},
    {"MX25L51243G (QPI)", 2, {0, 90, 60, 45, 0, 20, 15, 30}, 8},
    {"MX25L51245G (QPI)", 2, {0, 90, 60, 45, 0, 20, 15, 30}, 8},
    {"MX25L51245J (QPI)", 2, {0, 90, 60, 45, 0, 20, 15, 30}, 8},
    {"MX25U12873F (QPI)", 2, {0, 90, 60, 45, 0, 20, 15, 30}, 8},
    {"MX25U12891F (QPI)", 2, {0, 90, 60, 45, 0, 20, 15, 30}, 8},
    {"MX25L25645G (QPI)", 2, {30, 45, 90, 15, 0, 0, 0, 0}, 4},
    {"MX25U51245G 54 (QPI)", 0xC5, {163, 92, 70, 60, 54, 50, 48, 46}, 8},
};
// clang-format on

// --- Per-device state -------------------------------------------------------

struct Variant {
    const Family* fam = &k560;
    Mx25Features feat{};
    const Mx25SrLayout* layout = nullptr;
    std::uint32_t otpSize = 0;
    bool hasConfig = false, hasConfig2 = false, hasLock = false;
    int map = 0;
    // Area index of each area, -1 when absent.
    int aStatus = -1, aOtp = -1, aConfig = -1, aConfig2 = -1, aSecurity = -1, aLock = -1, aSpb = -1, aFastBoot = -1,
        aPassword = -1, aWpsel = -1;
    FlashReg status, config, config2, security, lock, fastBoot, password;
    bool qpi = false;
    std::uint32_t programTime = 0, eraseTime = 0;
};

Variant Var;
FlashPort* TestPort = nullptr;

// Working copies of one operation.
std::uint8_t Sr = 0, Cr = 0, Cr2 = 0, SecReg = 0;
std::uint64_t LockReg = 0, FastBoot = 0, Password = 0;
std::vector<bool> Spb;
int AddrBytes = 3;
ExtAddrReg ExtAddr;
BusModes Modes;

FlashPort& Port() {
    if (TestPort) return *TestPort;
    return Var.fam->multiMode ? Spi2Port() : SpiPort();
}
std::uint16_t Bit(int area) { return area < 0 ? 0 : AreaBit(area); }
bool WpselOn() { return Var.aWpsel >= 0 && (SecReg & kMx25WpselBit) != 0; }

void SetUpVariant(const Family& fam) {
    Var = Variant{};
    Var.fam = &fam;
    Var.feat = DecodeMx25Features(CurDev.UesAddr);
    Var.map = static_cast<int>(CurDev.UesLen & 0xFF);
    Var.qpi = DevNameHas("QPI");
    const std::uint32_t tpwp = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    Var.programTime = fam.multiMode || HwBusEngine ? tpwp : std::max<std::uint32_t>(tpwp, 3000);
    const auto a = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0));
    Var.eraseTime = a == 0 && !fam.multiMode ? 600000 : a * fam.eraseUnit;
    ClearRegDesc();

    std::vector<std::string> names{"Flash"};
    auto area = [&names](int& index, std::string name) {
        index = static_cast<int>(names.size());
        names.push_back(std::move(name));
    };
    const Mx25Features& f = Var.feat;
    if (f.srLayout != 0) {
        Var.layout = FindMx25SrLayout(f.srLayout, fam.multiMode);
        if (!Var.layout) {
            DbgPrintf("%s Wrong setting", fam.initName);
        } else {
            Var.status = Mx25StatusReg(fam.svStatus, *Var.layout);
            Var.status.writeTime = fam.multiMode ? 300 : 500;
            auto& d = RegDesc[kRegSingle];
            SetSrBitNames(kRegSingle, Var.layout->names);
            d.EditMask = Var.layout->editMask;
            d.Default = Var.layout->defaultValue;
            area(Var.aStatus, "Status Register");
        }
    }
    if (f.otpCode != 0) {
        Var.otpSize = Mx25OtpSize(f.otpCode);
        if (Var.otpSize == 0) DbgPrintf("%s Wrong setting", fam.initName);
    }
    if (Var.otpSize != 0)
        area(Var.aOtp, fmt::sprintf("Secured OTP (Size:0x%X, 0x%X-0x%X)", Var.otpSize, CurDev.Size,
                                    CurDev.Size + Var.otpSize - 1));
    Var.hasConfig = fam.multiMode ? (f.config & 3) != 0 : f.config != 0;
    Var.hasConfig2 = fam.multiMode && (f.config & 0xC) != 0;
    if (Var.hasConfig) {
        Var.config = Mx25ConfigReg(fam.svConfig, 0x08);
        RegDesc[kRegConfig].EditMask = 0x08;
        area(Var.aConfig, "Configuration Register");
    }
    if (Var.hasConfig2) {
        FlashReg& c2 = Var.config2;
        c2.name = "Configuration Register 2";
        c2.readCmd = kMx25ReadConfig2;
        c2.writeCmd = kMx25WriteConfig2;
        c2.svOffset = fam.svConfig2;
        c2.mask = 0x01;
        c2.addrBytes = 4;
        c2.addr = kMx25Config2Addr;
        area(Var.aConfig2, "Configuration Register 2");
    }
    Var.security = Mx25SecurityReg(fam.svSecurity);
    if (f.security != 0) area(Var.aSecurity, "Lock-down Secured OTP bit");
    Var.hasLock = f.lockKind != 0 && Var.map != 0;
    if (Var.hasLock) {
        Var.lock = Mx25LockReg(fam.svLock, f.lockKind);
        area(Var.aLock, "Lock Register");
    }
    if (f.spb != 0) area(Var.aSpb, "Selected block(s) protect");
    if (f.fastBoot != 0) {
        Var.fastBoot = Mx25FastBootReg(fam.svFastBoot);
        area(Var.aFastBoot, "Fast Boot Register");
    }
    if (f.password) {
        Var.password = Mx25PasswordReg(fam.svPassword);
        area(Var.aPassword, "Password Register");
    }
    if (f.wpsel) area(Var.aWpsel, "Write Protection Selection (WPSEL=1)");
    SetFlashAreas(names);
}

int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }

int ReadWorkingCopies(FlashPort& port) {
    int v = ReadReg(port, kSpiReadStatus);
    if (v < 0) return kFailure;
    Sr = static_cast<std::uint8_t>(v);
    std::uint64_t x = 0;
    if (Var.hasConfig) {
        if (ReadFlashReg(port, Var.config, x) != kSuccess) return kFailure;
        Cr = static_cast<std::uint8_t>(x);
    }
    if (Var.hasConfig2) {
        if (ReadFlashReg(port, Var.config2, x) != kSuccess) return kFailure;
        Cr2 = static_cast<std::uint8_t>(x);
    }
    if (Var.aSecurity >= 0 || Var.aWpsel >= 0) {
        if (ReadFlashReg(port, Var.security, x) != kSuccess) return kFailure;
        SecReg = static_cast<std::uint8_t>(x);
        // The option panel shows the chip's security register.
        SetRegOption(Var.security, SecReg);
    }
    if (Var.hasLock && ReadFlashReg(port, Var.lock, LockReg) != kSuccess) return kFailure;
    if (Var.aFastBoot >= 0 && ReadFlashReg(port, Var.fastBoot, FastBoot) != kSuccess) return kFailure;
    if (Var.aPassword >= 0 && ReadFlashReg(port, Var.password, Password) != kSuccess) return kFailure;
    Spb.assign(static_cast<std::size_t>(std::max(SectorMapCount(Var.map), 0)), false);
    const bool spbReadable = Var.fam->multiMode ? Var.aWpsel >= 0 : WpselOn();
    if (Var.aSpb >= 0 && spbReadable && ReadSectorProtect(port, Mx25Spb(Var.map), Spb) != kSuccess) return kFailure;
    return kSuccess;
}

void LogRegisters() {
    DbgPrintf(" SR:0x%02X", Sr);
    if (!Var.fam->multiMode && Var.aSecurity >= 0) DbgPrintf(" SeR:0x%02X", SecReg);
    if (Var.hasConfig) DbgPrintf(" CR:0x%02X", Cr);
    if (Var.hasConfig2) DbgPrintf(" CR2:0x%02X", Cr2);
    if (Var.fam->multiMode && Var.aSecurity >= 0) DbgPrintf(" SeR:0x%02X", SecReg);
    if (Var.hasLock) DbgPrintf(" LockReg:0x%04X", static_cast<unsigned>(LockReg));
    if (Var.aSpb >= 0 && Var.aWpsel >= 0 && (Var.fam->multiMode || WpselOn()))
        LogSectorProtect(Mx25Spb(Var.map), Spb, "DispSPBLoop()");
    if (Var.aFastBoot >= 0) DbgPrintf(" FBR:0x%08X", static_cast<unsigned>(FastBoot));
    if (Var.aPassword >= 0) DbgPrintf(" PWD:%s", kPasswordNotShown);
}

// The QPI entries' output driver strength: the unchanged status register
// written back with the configuration value of the table.
int SetDriveStrength(FlashPort& port) {
    const DriveStrength* d = nullptr;
    for (const auto& e :
         Var.fam->multiMode ? std::span<const DriveStrength>(kDrive559) : std::span<const DriveStrength>(kDrive560))
        if (Var.fam->multiMode ? CurDevName == e.name : DevNameHas(e.name)) d = &e;
    if (!d) return kSuccess;
    const int r = Mx25WriteStatusConfig(port, Sr, d->config, Var.fam->multiMode ? 300 : 500);
    if (r != kSuccess) return r;
    const int ohms = d->ohms[static_cast<std::size_t>(d->config & (d->entries - 1))];
    DbgPrintf(Var.fam->multiMode ? "**Set Output Driver Strength:%d Ohms" : "**Set Output Driver Strength:%dOhms",
              ohms);
    return kSuccess;
}

int Prepare(int op) {
    const Family& fam = *Var.fam;
    FlashPort& port = Port();
    DbgPrintf("%s", fam.banner);
    if (fam.multiMode) {
        spi2.VlimitOffset = 0;
        if (DevNameHas("MX25L51245J")) spi2.VlimitOffset = -2;
        spi2.DoubleVcc = 0;
        spi2.VlimitPullUpDown = 1;
        spi2.QpiEnterCmd = kMx25EnterQpi;
        spi2.QpiExitCmd = kMx25ExitQpi;
        Modes = DecodeModeByte(SubAlgo);
    } else {
        spi.DivClk = 0;
        spi.VlimitOffset = 0;
        spi.DoubleVcc = DevNameHas("MX66U1G45G") || DevNameHas("MX66U2G45G") ? 1 : 0;
        if (spi.DoubleVcc) DbgPrintf("**spi.DoubleVcc:%d", spi.DoubleVcc);
        spi.VlimitPullUpDown = DevNameHas("MX25U") || DevNameHas("MX66U") ? 1 : 0;
        if (spi.VlimitPullUpDown) DbgPrintf("**spi.VlimitPullUpDown:%d", spi.VlimitPullUpDown);
        Modes = BusModes{};
        if (Var.qpi) Modes.read = Modes.write = SpiLines::Qpi;
    }
    port.SetTimes(Var.programTime, Var.eraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    AddrBytes = 3;
    ExtAddr.Forget();
    const bool only4 = fam.multiMode ? NameHasAny(k559Addr4Only) : NameHasAny(k560Addr4Only);
    if (only4) {
        DbgPrintf(fam.multiMode ? "**4-Byte Address only" : "**4Byte Address only");
        AddrBytes = 4;
    }
    DbgPrintf(fam.multiMode ? "**spi2.AddrSize:%d" : "**spi.AddrSize:%d", AddrBytes);
    if (ReadWorkingCopies(port) != kSuccess) return kFailure;
    if (Var.qpi && (fam.multiMode ? (op == kSfProgram || op == kSfRead) : true)) {
        const int r = SetDriveStrength(port);
        if (r != kSuccess) return r;
    }
    if (op == kSfProgram || op == kSfErase) {
        const bool allBp = !fam.multiMode && DevNameHas("MX25L12805N");
        const int r = Mx25Unprotect(port, Sr, allBp, fam.srWriteTime, Var.aWpsel >= 0, SecReg);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// --- Main array -----------------------------------------------------------

ArrayModes ArrayOf() {
    ArrayModes m;
    m.read = Modes.read;
    m.write = Modes.write;
    m.fourByte = AddrBytes == 4;
    m.qpiEnter = kMx25EnterQpi;
    m.qpiExit = kMx25ExitQpi;
    m.programTime = Var.programTime;
    if (Var.fam->multiMode) {
        m.readDivider = Modes.readDivider;
        m.writeDivider = Modes.writeDivider;
    } else {
        // The slower parts run their QPI array at the divided clock.
        const int div = Var.qpi && (DevNameHas("MX25U") || DevNameHas("MX25L12855F")) ? 1 : 0;
        m.readDivider = m.writeDivider = div;
        if (DevNameHas("MX66U1G45G 54") || DevNameHas("MX66U2G45G 54")) m.qpiDummy = 5;
    }
    return m;
}

int ReadFlash(int type) { return ReadArray(Port(), ArrayOf(), ExtAddr, type); }
int ProgramFlash(int) { return ProgramArray(Port(), ArrayOf(), ExtAddr); }
int EraseFlash(int) {
    DbgPrintf("Tera:%dms", Var.eraseTime);
    return ChipErase(Port(), Var.eraseTime);
}

// --- Register areas -------------------------------------------------------

int Otp(int op, int type) { return RunExtraArea(Port(), Mx25SecuredOtp(Var.otpSize), op, type, CurDev.Size); }

int CompareStatus(int type) {
    const std::uint8_t mask = WpselOn() ? 0x40 : Var.layout->editMask;
    return CmpFlashReg(Var.status, Sr, mask, type);
}

int CheckSpb(int type) {
    std::vector<bool> flags = Spb;
    if (!Var.fam->multiMode && !WpselOn()) {
        // The bits are read only in the individual protection mode.
        if (ReadSectorProtect(Port(), Mx25Spb(Var.map), flags) != kSuccess) return kFailure;
    }
    return CheckSectorProtect(flags, svPtStr, type, "Solid Protection Bits");
}

int ProgramStatus(int) {
    const std::array<std::uint8_t, 1> b{static_cast<std::uint8_t>(RegOption(Var.status))};
    return WaitResult(WriteRegWait(Port(), kSpiWriteStatus, b, Var.status.writeTime));
}

// The configuration register is written together with the status register,
// and only when its option byte is not 0.
int ProgramConfig(int) {
    const auto cr = static_cast<std::uint8_t>(RegOption(Var.config));
    if (cr == 0) return kSuccess;
    const auto sr = static_cast<std::uint8_t>(Var.aStatus >= 0 ? RegOption(Var.status) : Sr);
    return Mx25WriteStatusConfig(Port(), sr, cr, Var.fam->multiMode ? 300 : 500);
}

// The per-sector protection bits; the multi-mode parts name their program
// lines after the operation.
SectorProtect SpbOf() {
    SectorProtect p = Mx25Spb(Var.map);
    if (Var.fam->multiMode) p.logName = "RdWrSPBLoop(PROGRAM)";
    return p;
}

int EraseSpb(int) { return Mx25Command(Port(), kMx25EraseAllSpb, 500); }
int EraseFastBoot(int) { return Mx25Command(Port(), kMx25EraseFastBoot, 300); }

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

int ReadIdOf(const Family& fam) {
    SetUpVariant(fam);
    return RunIdentify(Port(), Prepare, fam.multiMode ? kSfIdentify : kSfRead, [] {
        LogRegisters();
        return ReadJedecIds(Port());
    });
}

int ReadOf(const Family& fam, int type) {
    SetUpVariant(fam);
    const std::vector<AreaStep> steps{
        {kAreaFlash, ReadFlash},
        {Bit(Var.aOtp), [](int t) { return Otp(kSfRead, t); }},
        {Bit(Var.aStatus), CompareStatus},
        {Bit(Var.aConfig), [](int t) { return CmpFlashReg(Var.config, Cr, t); }},
        {Bit(Var.aConfig2), [](int t) { return CmpFlashReg(Var.config2, Cr2, t); }},
        {Bit(Var.aLock), [](int t) { return CmpFlashReg(Var.lock, LockReg, t); }},
        {Bit(Var.aSpb), CheckSpb},
        {Bit(Var.aFastBoot), [](int t) { return CmpFlashReg(Var.fastBoot, FastBoot, t); }},
        {Bit(Var.aPassword), [](int t) { return CmpFlashReg(Var.password, Password, t); }},
    };
    return Run(kSfRead, steps, type);
}

int ProgramOf(const Family& fam) {
    SetUpVariant(fam);
    const std::vector<AreaStep> steps{
        {Bit(Var.aConfig2), [](int) { return ProgramFlashReg(Port(), Var.config2); }},
        {kAreaFlash, ProgramFlash},
        {Bit(Var.aOtp), [](int) { return Otp(kSfProgram, 0); }},
        {Bit(Var.aFastBoot), [](int) { return ProgramFlashReg(Port(), Var.fastBoot); }},
        {Bit(Var.aPassword), [](int) { return ProgramFlashReg(Port(), Var.password); }},
        {Bit(Var.aWpsel), [](int) { return Mx25Command(Port(), kMx25SetWpsel, 500); }},
        {Bit(Var.aSpb), [](int) { return ProgramSectorProtect(Port(), SpbOf(), svPtStr.Get()); }},
        {Bit(Var.aSecurity), [](int) { return Mx25Command(Port(), kMx25LockDownOtp, 500); }},
        {Bit(Var.aConfig), ProgramConfig},
        {Bit(Var.aStatus), ProgramStatus},
        {Bit(Var.aLock), [](int) { return ProgramFlashReg(Port(), Var.lock); }},
    };
    return Run(kSfProgram, steps, 0);
}

int EraseOf(const Family& fam) {
    SetUpVariant(fam);
    const std::vector<AreaStep> steps{
        {Bit(Var.aSpb), EraseSpb},
        {kAreaFlash, EraseFlash},
        {Bit(Var.aFastBoot), EraseFastBoot},
    };
    return Run(fam.eraseOp, steps, 0);
}

void InitOf(const Family& fam, int action) {
    SetUpVariant(fam);
    const SvField<std::uint16_t> mask{fam.svMask};
    switch (action) {
        case 1:
            PrcStr.Mask = kAreaFlash;
            mask.Set(kAreaFlash);
            SvRecord.bytes[fam.svStatus] = Var.layout ? Var.layout->defaultValue : 0;
            SvRecord.bytes[fam.svConfig] = 0;
            if (fam.svConfig2) SvRecord.bytes[fam.svConfig2] = 0;
            SvRecord.bytes[fam.svSecurity] = 0;
            SetRegDefault(Mx25LockReg(fam.svLock, 1));
            SetRegDefault(Mx25FastBootReg(fam.svFastBoot));
            SetRegDefault(Mx25PasswordReg(fam.svPassword));
            svPtStr.Set("");
            break;
        default:
            KeepAreaMask(action, mask);
            break;
    }
}

void Register(cSelDevSetup& setup, const Family& fam, std::span<const Mx25Dev> devices) {
    for (const Mx25Dev& d : devices) {
        const Mx25Features f = DecodeMx25Features(d.features);
        SpiRow row;
        row.Mfg = kMfgMacronix;
        row.Name = d.name;
        row.Size = d.size;
        row.PageMfgId = d.page | static_cast<std::uint32_t>(kJedecMacronix) << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = d.tpwp;
        row.FuseRowLen = d.eraseA;
        row.UesAddr = d.features;
        row.UesLen = d.map;
        row.Note = d.confirmed ? "" : "unconfirmed";
        row.Variants = d.size >= 16 * M ? kVariants16 : kVariants8;
        auto word = [&fam](std::uint8_t sub) {
            return static_cast<std::uint32_t>(fam.algo) | static_cast<std::uint32_t>(sub) << 16;
        };
        if (fam.multiMode) {
            row.AlgoWord = word(kModeSingle);
            setup.AddSpi(row);
            row.BusEngine = 1;
            if (f.variant30) {
                row.AlgoWord = word(Listed(k559QpiSlowRead, d.name) ? kModeQpiSlowRead : kModeQpi);
                setup.AddSpiNamed(row, " (QPI)");
            }
            if (f.variant31) {
                row.AlgoWord = word(kModeDualRead);
                setup.AddSpiNamed(row, " (Dual I/O)");
            }
            if (Listed(k559QuadIo, d.name)) {
                row.AlgoWord = word(kModeQuad);
                setup.AddSpiNamed(row, " (Quad I/O)");
            }
        } else {
            // SubAlgo 0 marks the rows without register areas (no Option).
            row.AlgoWord = word(d.features == 0 ? 0 : 1);
            setup.AddSpi(row);
            if (f.variant30) {
                row.BusEngine = 1;
                setup.AddSpiNamed(row, " (QPI)");
            }
        }
    }
}

AlgoRecord RecordOf(const Family& fam) {
    return FamilyRecord(fam, FamilyOps<Family>{ReadIdOf, ReadOf, ProgramOf, EraseOf});
}

}  // namespace

void UseMx25Port(FlashPort* port) { TestPort = port; }
void RegDevSMX25xx2(cSelDevSetup& setup) { Register(setup, k560, k560Devices); }
void RegDevSMX25xx3(cSelDevSetup& setup) { Register(setup, k559, k559Devices); }
void Init_SMX25xx2Y2_560(int action) { InitOf(k560, action); }
void Init_SMX25xx3Y2_559(int action) { InitOf(k559, action); }
AlgoRecord Mx25Record(int algo) { return RecordOf(FamilyOf(algo)); }

}  // namespace fennick
