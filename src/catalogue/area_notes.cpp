#include "catalogue/area_notes.h"

#include <array>
#include <string_view>

#include "core/messages.h"
#include "core/log.h"
#include "core/program_state.h"

namespace fennick {
namespace {

// How a note's text takes its values.
enum class Fmt { Plain, Range, AreaRange, AreaTwice, Econ, Value };

// A note in English and Korean; Japanese shows the English text. An empty
// Korean text falls back to English too.
struct NoteGroup {
    Fmt fmt;
    const char* en;
    const char* ko;
};

#define SECURITY_AREA_EN "This device contains a \"%s\".\nThe \"%s\" are programmed by setting \"Security\" Function."
#define SECURITY_AREA_KO \
    "이 디바이스에는 \"%s\" 영역이 있습니다.\n\"%s\" 영역은 \"Security\" 기능을 설정하여 프로그램됩니다."
#define CFG_WORDS_EN                                    \
    "This device contains a \"CONFIGURATION WORDS\".\n" \
    "The \"CONFIGURATION WORDS\" are programmed by setting \"Security\" Function."
#define CFG_WORDS_KO                                                           \
    "이 디바이스에는 \"CONFIGURATION WORDS\" 영역이 있습니다.\n" \
    "\"CONFIGURATION WORDS\"는 \"Security\" 기능을 설정하여 프로그램됩니다."

constexpr NoteGroup NoteSecurityArea{Fmt::AreaTwice, SECURITY_AREA_EN, SECURITY_AREA_KO};
constexpr NoteGroup NoteSecurityAreaA{Fmt::AreaTwice, SECURITY_AREA_EN, SECURITY_AREA_KO};
constexpr NoteGroup NoteSecurityAreaB{Fmt::AreaTwice, SECURITY_AREA_EN, SECURITY_AREA_KO};
constexpr NoteGroup NoteAreaRange{Fmt::AreaRange, "The %s memory is located on Buffer address %Xh-%Xh.",
                               "%s 메모리는 버퍼 주소 %Xh-%Xh에 있습니다."};
constexpr NoteGroup NoteSec100{Fmt::Plain, "Security function will program the data of buffer address 100h.",
                            "Security 기능은 버퍼 주소 100h의 데이터를 프로그램합니다."};
constexpr NoteGroup NoteSecCcb0{Fmt::Plain, "Security function will program buffer address 2018h[B7:B6](CCB0).",
                             "Security 기능은 버퍼 주소 2018h[B7:B6](CCB0)을 프로그램합니다."};
constexpr NoteGroup NoteCfgWords{Fmt::Plain, CFG_WORDS_EN, CFG_WORDS_KO};
constexpr NoteGroup NoteCfgWordsRange{Fmt::AreaRange,
                                   CFG_WORDS_EN "\nThe %s memory are located on buffer address %Xh-%Xh.",
                                   CFG_WORDS_KO "\n%s 메모리는 버퍼 주소 %Xh-%Xh에 있습니다."};
constexpr NoteGroup NoteOptionBits{
    Fmt::Plain,
    "This device contains a \"OPTION BITS\".\nThe \"OPTION BITS\" are programmed by setting \"Option\" Function.",
    "이 디바이스에는 \"OPTION BITS\" 영역이 있습니다.\n\"OPTION BITS\"는 \"Option\" 기능으로 프로그램됩니다."};
constexpr NoteGroup NoteSecCode{Fmt::Plain,
                             "The security code must be located at the buffer address FFF6h-FFFDh before reading or "
                             "verifying the programed device.",
                             "프로그램된 디바이스를 읽거나 검증하기 전에 시큐리티 코드를 버퍼 주소 FFF6h-FFFDh에 "
                             "넣어야 합니다."};
constexpr NoteGroup NoteDataBoot64{Fmt::Plain, "Data memory : 10000h-107FFh.\nBoot memory : 10800h-10FFFh.", ""};
constexpr NoteGroup NoteDataBoot32{Fmt::Plain, "Data memory : 8000h-87FFh.\nBoot memory : F800h-FFFFh.", ""};
constexpr NoteGroup NoteAppIdPage{
    Fmt::Plain,
    "The \"Access Protection Page(APP)\" is located on Buffer address 400h-40Fh.\nThe \"ID Page\" is located on "
    "Buffer address 410h-41Fh.\nThe \"Access Protection Page(APP) and ID Page\" are programmed by setting "
    "\"Security\" Function.",
    "\"Access Protection Page(APP)\"는 버퍼 주소 400h-40Fh에 있습니다.\n\"ID Page\"는 버퍼 주소 410h-41Fh에 "
    "있습니다.\n\"Access Protection Page(APP)와 ID Page\"는 \"Security\" 기능을 설정하여 프로그램됩니다."};
constexpr NoteGroup NoteEcon{Fmt::Econ, "ECON addr  : %lXh\nUSER Bytes : %lXh-%lXh", ""};
constexpr NoteGroup NoteEmpty{Fmt::Plain, "", ""};
constexpr NoteGroup NotePasswordErase{
    Fmt::Plain,
    "Erase function will clear password and config registers.\nProtect function will program new password.\nUser "
    "has to know configuration password.",
    "Erase 기능은 패스워드와 설정 레지스터를 지웁니다.\nProtect 기능은 새 패스워드를 프로그램합니다.\n사용자는 "
    "설정 패스워드를 알고 있어야 합니다."};
constexpr NoteGroup NoteNewPassword{Fmt::Plain, "Protect function will program new password.",
                                 "Protect 기능은 새 패스워드를 프로그램합니다."};
constexpr NoteGroup NoteResetDevice{
    Fmt::Plain,
    "-Reset Device-\nThe Reset Device command clears the retry counter.\nWhen the retry counter overflows, all "
    "areas are cleared and every command is blocked until a valid Reset Device command with the reset password is "
    "received.\n\n-Reset Password-\nThe Reset Password command clears both memory arrays and sets all passwords to "
    "zero.\n\nProtect function will program new password.",
    "-Reset Device-\nReset Device 명령은 재시도 카운터를 지웁니다.\n재시도 카운터가 넘치면 모든 영역이 지워지고, "
    "리셋 패스워드로 올바른 Reset Device 명령을 받을 때까지 모든 명령이 차단됩니다.\n\n-Reset Password-\nReset "
    "Password 명령은 두 메모리 배열을 모두 지우고 모든 패스워드를 0으로 설정합니다.\n\nProtect 기능은 새 "
    "패스워드를 프로그램합니다."};
constexpr NoteGroup NoteDsPic1{
    Fmt::Plain,
    "The memories of these devices (example: dsPIC30F2010) are organised in 24-bit words.\nThe tables below show "
    "which buffer address holds each device address. All addresses are hexadecimal.",
    "이 디바이스(예: dsPIC30F2010)의 메모리는 24비트 워드로 구성됩니다.\n아래 표는 각 디바이스 주소가 어느 버퍼 "
    "주소에 놓이는지 보여 줍니다. 모든 주소는 16진수입니다."};
constexpr NoteGroup NoteDsPic2{Fmt::Plain,
                            "Program memory\n"
                            "  Device address   Buffer address\n"
                            "  000000           0000-0003 (0003 not used)\n"
                            "  000002           0004-0007 (0007 not used)\n"
                            "  ...              ...\n"
                            "  001FFE           3FFC-3FFF (3FFF not used)\n"
                            "\n"
                            "Data EEPROM\n"
                            "  Device address   Buffer word (16 bit)\n"
                            "  7FFC00           0000\n"
                            "  7FFC02           0001\n"
                            "  ...              ...\n"
                            "  7FFFFE           01FF\n"
                            "\n"
                            "Unit ID\n"
                            "  Device address   Buffer address\n"
                            "  8005C0           0000-0003\n"
                            "  8005C2           0004-0007\n"
                            "  ...              ...\n"
                            "  8005FE           007C-007F",
                            ""};
constexpr NoteGroup NoteDsPic3{Fmt::Plain,
                            "Each device address holds one 24-bit word, while each buffer address holds one byte.",
                            "디바이스 주소 하나에는 24비트 워드 하나가, 버퍼 주소 하나에는 바이트 하나가 "
                            "들어갑니다."};
constexpr NoteGroup NoteDsPic4{Fmt::Plain,
                            "Word24[bit23..bit0] => Byte2:Byte1:Byte0\n"
                            "  Buffer 4k+0 : Byte0 = bit7..bit0   (LSB)\n"
                            "  Buffer 4k+1 : Byte1 = bit15..bit8\n"
                            "  Buffer 4k+2 : Byte2 = bit23..bit16 (MSB)\n"
                            "  Buffer 4k+3 : dummy",
                            ""};
constexpr NoteGroup NoteDsPic5{Fmt::Plain,
                            "Every fourth buffer byte (4k+3) is a dummy byte: it is neither programmed nor "
                            "verified.\nMSB is the most significant byte of a word (Byte2), LSB the least "
                            "significant byte (Byte0).",
                            ""};
constexpr NoteGroup NoteNoRead{
    Fmt::Plain,
    "Due to security reason the NEC don't implement the read ability into this chip, therefore the read operation "
    "is not available.  The verify operation is done by sending of whole content into the chip, which perform "
    "internal comparison and response \"OK\" or \"Error\".",
    "보안상의 이유로 NEC는 이 칩에 읽기 기능을 넣지 않았으므로 읽기 동작은 사용할 수 없습니다.  검증 동작은 전체 "
    "내용을 칩에 보내면 칩이 내부에서 비교하여 \"OK\" 또는 \"Error\"로 응답하는 방식으로 이루어집니다."};
constexpr NoteGroup NoteCapacitor{
    Fmt::Plain,
    "When you program or read this device you must connect 0.1uF capacitor between device pin #20(GND) and "
    "#40(VCC).",
    "이 디바이스를 프로그램하거나 읽을 때는 디바이스 핀 #20(GND)과 #40(VCC) 사이에 0.1uF 커패시터를 연결해야 "
    "합니다."};
constexpr NoteGroup NoteGangAdapter{
    Fmt::Plain,
    "The adapter has a serial number on the board and wired in the jumper holes at left bottom board.\nThis adapter "
    "should be inserted in the same number slot of the RU-8R-IR.",
    "어댑터 보드에는 일련번호가 있으며 보드 왼쪽 아래의 점퍼 구멍에 배선되어 있습니다.\n이 어댑터는 RU-8R-IR의 "
    "같은 번호 슬롯에 꽂아야 합니다."};
constexpr NoteGroup NoteZip40{Fmt::Plain, "Place 48pin zip socket in the 40pin(short, to the left) assembly location.",
                           ""};
constexpr NoteGroup NoteZip48{Fmt::Plain, "Place 48pin zip socket in the 48pin(long, to the right) assembly location.",
                           ""};
constexpr NoteGroup NoteOptionOrSecurity{
    Fmt::AreaTwice,
    "This device contains a \"%s\".\nThe \"%s\" are programmed by using \"Option\" Function. OR programmed by "
    "setting \"Security\" Function",
    "이 디바이스에는 \"%s\" 영역이 있습니다.\n\"%s\" 영역은 \"Option\" 기능으로 프로그램하거나 \"Security\" "
    "기능을 설정하여 프로그램합니다."};
constexpr NoteGroup NoteSecuredSector{Fmt::Range, "Secured Silicon Sector is located in buffer(word) from %Xh to %Xh.\n",
                                   "Secured Silicon Sector는 버퍼(워드) %Xh부터 %Xh까지에 있습니다.\n"};
constexpr NoteGroup NoteInitByte{Fmt::Value, "Init Byte is located on buffer(byte) %Xh.\n",
                              "Init Byte는 버퍼(바이트) %Xh에 있습니다.\n"};
constexpr NoteGroup NoteG1G2{Fmt::Plain, "Pin#15(/G1)-Pin#16(/G2) must short together.", ""};

constexpr const NoteGroup* kDsPicTables[] = {&NoteDsPic1, &NoteDsPic2, &NoteDsPic3, &NoteDsPic4, &NoteDsPic5};

// The working values of one note.
struct Choice {
    const NoteGroup* group = nullptr;
    std::string area;
    std::uint32_t first = 0, last = 0, value = 0;
    std::string extra;

    Choice& Area(std::string name, std::uint32_t f = 0, std::uint32_t l = 0) {
        area = std::move(name);
        first = f;
        last = l;
        return *this;
    }
};

Choice Group(const NoteGroup& g) {
    Choice c;
    c.group = &g;
    return c;
}
Choice EepromRange(std::uint32_t f, std::uint32_t l) { return Group(NoteAreaRange).Area("EEPROM", f, l); }
Choice CfgRange(std::uint32_t f, std::uint32_t l) { return Group(NoteCfgWordsRange).Area("EEPROM", f, l); }

bool NameBegins(const DeviceEntry& e, std::string_view prefix) { return std::string_view(e.Name).starts_with(prefix); }

// A table of address ranges by a sub-algorithm; other values give 0h-0h.
template <std::size_t N>
Choice EepromBySub(unsigned sub, const std::array<std::pair<std::uint32_t, std::uint32_t>, N>& table) {
    return sub < N ? EepromRange(table[sub].first, table[sub].second) : EepromRange(0, 0);
}

// Extra texts by a sub-algorithm; other values add nothing.
template <std::size_t N>
std::string ExtraBySub(unsigned sub, const std::array<const char*, N>& table) {
    return sub < N && table[sub] ? table[sub] : "";
}

Choice ChooseByAlgorithm(const DeviceEntry& e) {
    const unsigned s = e.SubAlgo, s1 = e.SubAlgo1;
    const std::uint32_t size = e.Size;
    switch (e.Algo) {
        case 137:
        case 141:
            return Group(NoteSec100);
        case 31:
            return Group(NoteOptionBits);
        case 45:
            if (s == 0) return Group(NoteNewPassword);
            if (s == 1) return Group(NoteResetDevice);
            return {};
        case 110:
        case 111:
        case 112:
        case 113:
        case 115:
        case 116:
        case 121:
        case 175:
        case 395:
        case 463:
            return Group(NoteCfgWords);
        case 399:
            if (s1 == 2 || s1 == 7) return CfgRange(0x2100, 0x21FF);
            if (s1 == 8) return CfgRange(0x2100, 0x217F);
            return Group(NoteCfgWords);
        case 105:
            return NameBegins(e, "AT89S8252") ? EepromRange(0x2000, 0x27FF) : Choice{};
        case 119:
        case 380:
            return EepromRange(0x800, 0x87F);
        case 125:
            if (s1 == 10) return {};
            if (s1 == 1) return EepromRange(0x800, 0x87F);
            if (s1 == 2) return EepromRange(0x1000, 0x10FF);
            return EepromRange(0, 0);
        case 390:
            return EepromRange(0x3000, 0x37FF);
        case 500:
            return Group(NoteSecCode);
        case 335:
        case 350:
        case 421: {
            if (s1 == 99) return Group(NoteCfgWords);
            const unsigned low = s1 & 0x0F;
            if (low == 0) return CfgRange(0xF00000, 0xF000FF);
            if (low == 1 || low == 2) return CfgRange(0xF00000, 0xF003FF);
            return CfgRange(0, 0);
        }
        case 114:
            return Group(NoteSecurityArea).Area("CONFIG WORD");
        case 128:
            if (s != 3) return {};
            return Group(size >= 0x10000 ? NoteDataBoot64 : NoteDataBoot32);
        case 117: {
            constexpr std::array<std::uint32_t, 4> kLen = {64, 128, 256, 512};
            return s1 < kLen.size() ? EepromRange(size, size + kLen[s1] - 1) : EepromRange(0, 0);
        }
        case 122: {
            Choice c = Group(NoteSecurityArea).Area("SECURITY REGISTER");
            c.extra = ExtraBySub(
                s, std::array<const char*, 3>{"\nLDROM memory : 10000h-10FFFh", "\nLDROM memory : 8000h-8FFFh",
                                              "\nLDROM memory : 20000h-20FFFh"});
            return c;
        }
        case 144:
            return Group(NoteSecCcb0);
        case 153: {
            constexpr std::array<std::uint32_t, 5> kLen = {512, 1024, 256, 2048, 4096};
            return s1 < kLen.size() ? EepromRange(size, size + kLen[s1] - 1) : EepromRange(0, 0);
        }
        case 154: {
            Choice c = Group(NoteSecurityArea).Area("OPTION FUSE");
            if (s == 1 || s == 2) c.extra = "\nEEPROM : 400h-43Fh";
            return c;
        }
        case 186:
            return Group(NoteEcon);
        case 180: {
            if (s1 == 99) return {};
            Choice c = Group(NoteSecurityArea).Area("OPTION REGISTER");
            if (s == 12) c.extra = "\nEEPROM : 2000h-207F.";
            if (s == 14) c.extra = "\nEEPROM : 1000h-103F.";
            if (s >= 7 && s <= 10) c.extra = "\nEEPROM : 1000h-107F.";
            return c;
        }
        case 320: {
            Choice c = Group(NoteInitByte);
            if (NameBegins(e, "CY7C235A"))
                c.value = 0x400;
            else if (NameBegins(e, "CY7C245A"))
                c.value = 0x800;
            else
                return {};
            return c;
        }
        case 338: {
            Choice c = Group(NoteSecurityArea).Area("INITIALIZATION REGISTER");
            c.extra = "\nData memory  : 40h-7Fh.";
            c.extra += s == 0 ? "\nCode memory : 800h-FFFh." : "\nCode memory : C00h-FFFh.";
            return c;
        }
        case 356: {
            Choice c = Group(NoteSecurityArea).Area("HARDWARE BYTE");
            c.extra = "\nUser memory: 0000h-3FFFh.\nData memory: 4000h-47FFh.\nBoot memory: 4800h-4FFFh.";
            return c;
        }
        case 375: {
            Choice c = Group(NoteSecurityArea).Area("HARDWARE SECURITY BYTE");
            if (s == 0 || s == 1) c.extra = "\nEEPROM : 10000h-107FFh.";
            return c;
        }
        case 377:
            return Group(NoteAreaRange).Area("DATA BLOCK", 0x18001, 0x19FFF);
        case 396: {
            if ((e.Option & (1u << 14)) == 0) return {};
            Choice c = Group(NoteSecuredSector);
            if (e.DataWidth == 16) {
                c.first = 2 * size - 256;
                c.last = 2 * size - 1;
            } else {
                c.first = size - 128;
                c.last = size - 1;
            }
            return c;
        }
        case 400:
            return Group(NoteAppIdPage);
        case 411:
            return s1 == 1 ? Group(NoteEmpty) : Choice{};
        case 416: {
            if (s == 0 || s == 1) {
                Choice c = Group(NoteAreaRange).Area("USER SIGNATURE", size, size + 31);
                c.extra = "\nCustomer Code data:100000h-10001Fh.";
                return c;
            }
            return Group(NoteAreaRange).Area("USER SIGNATURE", size, size + 511);
        }
        case 418: {
            Choice c = Group(NoteSecurityArea).Area("OPTION BYTES");
            c.extra = ExtraBySub(s1, std::array<const char*, 2>{"\nDATA : F000h-FFFFh.", "\nDATA : E000h-FFFFh."});
            return c;
        }
        case 427: {
            Choice c = Group(NoteSecurityArea).Area("RDPT,WRPT bits");
            const std::string range =
                ExtraBySub(s, std::array<const char*, 3>{"100000h-10001Fh.", "200000h-20003Fh.", "400000h-40007Fh."});
            if (!range.empty()) c.extra = "\nCustomer Code data : " + range;
            return c;
        }
        case 450:
        case 451:
            return Group(NoteSecurityArea).Area("Configuration Bits");
        case 453:
            return s == 0 ? Group(NotePasswordErase) : Choice{};
        case 454:
            return EepromBySub(s1, std::array<std::pair<std::uint32_t, std::uint32_t>, 3>{
                                       {{0x800, 0x87F}, {0x1000, 0x10FF}, {0x2000, 0x21FF}}});
        case 455:
            return EepromBySub(s1, std::array<std::pair<std::uint32_t, std::uint32_t>, 3>{
                                       {{0x800, 0x87F}, {size, size + 255}, {0x2000, 0x21FF}}});
        case 456:
            if (s == 2) return s1 == 2 ? EepromRange(0x2000, 0x21FF) : EepromRange(0, 0);
            return EepromBySub(s1, std::array<std::pair<std::uint32_t, std::uint32_t>, 6>{{{0x1000, 0x107F},
                                                                                           {0x2000, 0x20FF},
                                                                                           {0x4000, 0x41FF},
                                                                                           {0x8000, 0x83FF},
                                                                                           {0x10000, 0x107FF},
                                                                                           {0x20000, 0x20FFF}}});
        case 457:
            return Group(NoteNoRead);
        case 403:  // PIC16F87/88: 256 bytes of data EEPROM
            return CfgRange(0x2100, 0x21FF);
        case 406:  // PIC12F1822: 256 bytes of data EEPROM in the second buffer page, unless option bit 0 says none
            return e.Option & 1 ? Group(NoteCfgWords) : CfgRange(0x1E000, 0x1E1FF);
        case 460:
            if (s == 0) return CfgRange(0x2100, 0x217F);
            if (s == 1) return CfgRange(0x2100, 0x21FF);
            return Group(NoteCfgWords);
        case 462:
            return Group(NoteOptionOrSecurity).Area("FUSE, FUSEX");
        case 467:
            return Group(NoteSecurityAreaA).Area("OPTION BYTES");
        case 470:
            return s == 0 ? CfgRange(0x1E000, 0x1E1FF) : Group(NoteCfgWords);
        case 522:
            return Group(NoteSecurityAreaB).Area("OPTION BYTES");
        case 575:
            return Group(NoteG1G2);
        default:
            return {};
    }
}

}  // namespace

std::optional<std::string> DevAreaNoteFor(const DeviceEntry& e, int type, int model, int lang) {
    Choice c = ChooseByAlgorithm(e);
    if (type >= 1 && type <= 5 && e.Algo == 450) c = Group(*kDsPicTables[type - 1]);
    if (model == 1 && e.Algo == 108) c = Group(NoteCapacitor);
    if (model == 3) {
        if (e.Adt3No == 0)
            c = Group(NoteGangAdapter);
        else if (e.Adt3No == 4)
            c = Group(e.PinStyle == 24 ? NoteZip40 : NoteZip48);
    }
    if (!c.group) return std::nullopt;

    const char* text = (lang == 1 && *c.group->ko) ? c.group->ko : c.group->en;
    std::string note;
    switch (c.group->fmt) {
        case Fmt::Plain:
            note = text;
            break;
        case Fmt::Range:
            note = fmt::sprintf(text, c.first, c.last);
            break;
        case Fmt::AreaRange:
            note = fmt::sprintf(text, c.area, c.first, c.last);
            break;
        case Fmt::AreaTwice:
            note = fmt::sprintf(text, c.area, c.area);
            break;
        case Fmt::Value:
            note = fmt::sprintf(text, c.value);
            break;
        case Fmt::Econ:
            note = fmt::sprintf(text, static_cast<unsigned long>(e.Size - 9), static_cast<unsigned long>(e.Size - 8),
                                static_cast<unsigned long>(e.Size - 1));
            break;
    }
    return note + c.extra;
}

std::optional<std::string> DevAreaNote(const DeviceEntry& entry, int type) {
    return DevAreaNoteFor(entry, type, HwModel, GetLangNo());
}

}  // namespace fennick
