#include "catalogue/area_notes.h"

#include <gtest/gtest.h>

namespace fennick {
namespace {

constexpr int kEnglish = 0, kKorean = 1, kJapanese = 2;

DeviceEntry Entry(std::uint16_t algo, std::uint32_t size = 0, std::uint8_t sub = 0, std::uint8_t sub1 = 0) {
    DeviceEntry e;
    e.Algo = algo;
    e.Size = size;
    e.SubAlgo = sub;
    e.SubAlgo1 = sub1;
    e.Adt3No = 99;
    return e;
}

std::string Note(const DeviceEntry& e, int model = 4, int lang = kEnglish, int type = 0) {
    return DevAreaNoteFor(e, type, model, lang).value_or("<none>");
}

TEST(AreaNotes, NotesByAlgorithmAndSubAlgorithm) {
    struct Case {
        DeviceEntry entry;
        const char* note;
    } cases[] = {
        {Entry(117, 0x8000, 0, 1), "The EEPROM memory is located on Buffer address 8000h-807Fh."},
        {Entry(186, 0x1000), "ECON addr  : FF7h\nUSER Bytes : FF8h-FFFh"},
        {Entry(125, 0, 0, 10), "<none>"},
        {Entry(125, 0, 0, 2), "The EEPROM memory is located on Buffer address 1000h-10FFh."},
        {Entry(45, 0, 2), "<none>"},
        {Entry(421, 0, 0, 0x12),
         "This device contains a \"CONFIGURATION WORDS\".\nThe \"CONFIGURATION WORDS\" are programmed by setting "
         "\"Security\" Function.\nThe EEPROM memory are located on buffer address F00000h-F003FFh."},
        {Entry(122, 0, 1),
         "This device contains a \"SECURITY REGISTER\".\nThe \"SECURITY REGISTER\" are programmed by setting "
         "\"Security\" Function.\nLDROM memory : 8000h-8FFFh"},
        {Entry(403),
         "This device contains a \"CONFIGURATION WORDS\".\nThe \"CONFIGURATION WORDS\" are programmed by setting "
         "\"Security\" Function.\nThe EEPROM memory are located on buffer address 2100h-21FFh."},
        {Entry(406),
         "This device contains a \"CONFIGURATION WORDS\".\nThe \"CONFIGURATION WORDS\" are programmed by setting "
         "\"Security\" Function.\nThe EEPROM memory are located on buffer address 1E000h-1E1FFh."},
        {Entry(999), "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Note(c.entry), c.note) << "algorithm " << c.entry.Algo;
}

TEST(AreaNotes, JudgedByTheEntryItself) {
    // Name, option bits and data width come from the entry, whatever device is current.
    DeviceEntry at89 = Entry(105);
    at89.Name = "AT89S8252";
    EXPECT_EQ(Note(at89), "The EEPROM memory is located on Buffer address 2000h-27FFh.");
    at89.Name = "AT89S53";
    EXPECT_EQ(Note(at89), "<none>");

    DeviceEntry flash = Entry(396, 0x100000);
    EXPECT_EQ(Note(flash), "<none>");
    flash.Option = 1u << 14;
    flash.DataWidth = 16;
    EXPECT_EQ(Note(flash), "Secured Silicon Sector is located in buffer(word) from 1FFF00h to 1FFFFFh.\n");

    DeviceEntry noData = Entry(406);
    noData.Option = 1;  // a part of the PIC12F1822 kind without data EEPROM
    EXPECT_EQ(Note(noData),
              "This device contains a \"CONFIGURATION WORDS\".\nThe \"CONFIGURATION WORDS\" are programmed by "
              "setting \"Security\" Function.");

    DeviceEntry prom = Entry(320);
    prom.Name = "CY7C245A-25";
    EXPECT_EQ(Note(prom), "Init Byte is located on buffer(byte) 800h.\n");
}

TEST(AreaNotes, LanguagesFallBackToEnglish) {
    EXPECT_EQ(Note(Entry(575), 4, kKorean), "Pin#15(/G1)-Pin#16(/G2) must short together.");
    EXPECT_EQ(Note(Entry(117, 0x8000, 0, 1), 4, kJapanese), Note(Entry(117, 0x8000, 0, 1)));
    EXPECT_EQ(Note(Entry(117, 0x8000, 0, 1), 4, kKorean), "EEPROM 메모리는 버퍼 주소 8000h-807Fh에 있습니다.");
}

TEST(AreaNotes, ProgrammerModelOverrides) {
    DeviceEntry e = Entry(117, 0x8000, 0, 1);
    e.Adt3No = 0;
    EXPECT_NE(Note(e, 3).find("RU-8R-IR"), std::string::npos);
    e.Adt3No = 4;
    e.PinStyle = 24;
    EXPECT_NE(Note(e, 3).find("40pin"), std::string::npos);
    e.PinStyle = 25;
    EXPECT_NE(Note(e, 3).find("48pin(long"), std::string::npos);
    EXPECT_NE(Note(Entry(108), 1).find("0.1uF"), std::string::npos);
    EXPECT_EQ(Note(Entry(108), 4), "<none>");
}

TEST(AreaNotes, WordDeviceTablesByType) {
    const DeviceEntry ds = Entry(450);
    EXPECT_NE(Note(ds).find("\"Configuration Bits\""), std::string::npos);
    EXPECT_NE(Note(ds, 4, kEnglish, 2).find("001FFE           3FFC-3FFF"), std::string::npos);
    EXPECT_NE(Note(ds, 4, kEnglish, 4).find("Word24[bit23..bit0] => Byte2:Byte1:Byte0"), std::string::npos);
    // Types select tables only for this algorithm.
    EXPECT_EQ(Note(Entry(117, 0x8000, 0, 1), 4, kEnglish, 2), Note(Entry(117, 0x8000, 0, 1)));
}

TEST(AreaNotes, EveryNoteFormatsInEveryLanguage) {
    for (int algo = 0; algo < 700; ++algo)
        for (int sub : {0, 1, 2, 3, 12, 99})
            for (int lang : {kEnglish, kKorean, kJapanese})
                for (int model : {1, 3, 4})
                    for (int type = 0; type <= 5; ++type)
                        EXPECT_NO_THROW(DevAreaNoteFor(Entry(algo, 0x10000, sub, sub), type, model, lang));
}

}  // namespace
}  // namespace fennick
