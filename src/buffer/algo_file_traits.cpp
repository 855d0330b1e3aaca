#include "buffer/algo_file_traits.h"

#include <map>

namespace fennick {
namespace {

constexpr std::uint32_t kOptionExtraArea = 0x100;  // device option bit 8

// E fields of the 212 and 213 families by sub-algorithm.
struct SubField {
    std::uint8_t subAlgo;
    std::uint32_t first;
    std::uint32_t count;
};
constexpr SubField kFields212[] = {{0, 7724, 32}, {3, 15552, 64}, {5, 15072, 64}, {9, 36864, 128}};
constexpr SubField kFields213[] = {{0, 7724, 32}, {1, 15072, 64}};

template <std::size_t N>
const SubField* FindSub(const SubField (&rows)[N], std::uint8_t subAlgo) {
    for (const auto& r : rows)
        if (r.subAlgo == subAlgo) return &r;
    return nullptr;
}

JedecField Field(char letter, std::uint32_t first, std::uint32_t count) {
    return JedecField{letter, first, first, count, 0};
}

template <std::size_t N>
AlgoFileTraits SubAlgoERow(const SubField (&rows)[N]) {
    AlgoFileTraits t;
    t.jedecFields = [&rows](const FileDevice& d) {
        std::vector<JedecField> f;
        if (const SubField* r = FindSub(rows, d.subAlgo)) f.push_back(Field('E', r->first, r->count));
        return f;
    };
    t.extraFuses = [&rows](const FileDevice& d) -> std::uint32_t {
        const SubField* r = FindSub(rows, d.subAlgo);
        return r ? r->count : 0;
    };
    return t;
}

// The microcontroller families whose hex files carry their ID, configuration
// and data areas after the main array, and the routine that writes them.
struct HexHookRow {
    std::uint32_t algo;
    const char* name;
};
constexpr HexHookRow kHexHooks[] = {
    {110, "SaveHexPIC16C5x_110"},   {404, "SaveHexPIC16C5x_110"},   {114, "SaveHexPIC12C5xx_114"},
    {113, "SaveHexPIC17_113"},      {111, "SaveHexPIC16_2000"},     {112, "SaveHexPIC16_2000"},
    {121, "SaveHexPIC16_2000"},     {336, "SaveHexPIC16_2000"},     {395, "SaveHexPIC16_2000"},
    {403, "SaveHexPIC16_2000"},     {460, "SaveHexPIC16_2000"},     {463, "SaveHexPIC16_2000"},
    {189, "SaveHex87LPC76x_189"},   {335, "SaveHexPIC18C_335"},     {350, "SaveHexPIC18F_350"},
    {450, "SaveHexDsPIC30F_450"},   {451, "SaveHexPIC18FxxJ_451"},  {462, "SaveHexSX_462"},
    {470, "SaveHexPIC16F193x_470"}, {471, "SaveHexPIC24FxxKA_471"}, {399, "PicSaveIntelHex"},
    {480, "PicSaveIntelHex"},       {481, "PicSaveIntelHex"},       {482, "PicSaveIntelHex"},
    {483, "PicSaveIntelHex"},       {484, "PicSaveIntelHex"},       {486, "PicSaveIntelHex"},
    {487, "PicSaveIntelHex"},       {485, "SaveIntelHexPic18Fx"},
};

std::map<std::uint32_t, AlgoFileTraits> BuiltinRows() {
    std::map<std::uint32_t, AlgoFileTraits> rows;
    for (const HexHookRow& h : kHexHooks) rows[h.algo].hexHookName = h.name;

    rows[121].extraSaveLength = [](const FileDevice& d) -> std::uint32_t {
        if (d.subAlgo1 == 19) return 640;
        if (d.subAlgo1 == 20) return 768;
        return 0;
    };
    rows[105].extraSaveLength = [](const FileDevice& d) -> std::uint32_t {
        return (d.option & kOptionExtraArea) ? 2048 : 0;
    };

    // Parts whose binary image carries a trailing area by sub-algorithm.
    const auto tail = [](std::uint32_t steps) {
        return [steps](const FileDevice& d) -> std::uint32_t { return d.subAlgo1 < steps ? 128u << d.subAlgo1 : 0; };
    };
    rows[454].binaryExtraSaveLength = tail(3);
    rows[455].binaryExtraSaveLength = tail(3);
    rows[456].binaryExtraSaveLength = tail(6);

    rows[212] = SubAlgoERow(kFields212);
    rows[213] = SubAlgoERow(kFields213);
    rows[214].jedecFields = [](const FileDevice&) { return std::vector<JedecField>{Field('E', 36864, 128)}; };
    rows[214].extraFuses = [](const FileDevice&) -> std::uint32_t { return 128; };
    rows[266].jedecFields = [](const FileDevice&) {
        return std::vector<JedecField>{Field('E', 54096, 73), Field('U', 59000, 32)};
    };
    rows[315].jedecFields = [](const FileDevice& d) {
        std::vector<JedecField> f;
        if (d.subAlgo <= 1)
            f.push_back(Field('E', 201000, 35));
        else if (d.subAlgo <= 3)
            f.push_back(Field('E', 201000, 38));
        else
            return f;
        f.push_back(Field('U', 200000, 32));
        return f;
    };
    rows[364].jedecFields = [](const FileDevice& d) {
        JedecField u = Field('U', d.uesAddr, 32);
        u.fillIfMissing = d.uesLen > 0 ? static_cast<std::uint32_t>(d.uesLen) : 0;
        return std::vector<JedecField>{u};
    };
    // The signature is written from its own address but read in right after
    // the array; the two meet for the devices whose signature follows it.
    rows[458].jedecFields = [](const FileDevice& d) {
        return std::vector<JedecField>{JedecField{'U', d.uesAddr, d.size, 16, 0}};
    };
    return rows;
}

std::map<std::uint32_t, AlgoFileTraits>& Rows() {
    static std::map<std::uint32_t, AlgoFileTraits> rows = BuiltinRows();
    return rows;
}

}  // namespace

const AlgoFileTraits* FindFileTraits(std::uint32_t algo) {
    auto it = Rows().find(algo);
    return it == Rows().end() ? nullptr : &it->second;
}

AlgoFileTraits& FileTraitsSlot(std::uint32_t algo) { return Rows()[algo]; }

void ResetFileTraits() { Rows() = BuiltinRows(); }

std::uint32_t ExtraSaveLength(const FileDevice& dev) {
    const AlgoFileTraits* t = FindFileTraits(dev.algo);
    return (t && t->extraSaveLength) ? t->extraSaveLength(dev) : 0;
}

std::uint32_t BinarySaveLength(const FileDevice& dev) {
    const AlgoFileTraits* t = FindFileTraits(dev.algo);
    const std::uint32_t binaryOnly = (t && t->binaryExtraSaveLength) ? t->binaryExtraSaveLength(dev) : 0;
    return ExtraSaveLength(dev) + binaryOnly;
}

std::vector<JedecField> JedecFields(const FileDevice& dev) {
    const AlgoFileTraits* t = FindFileTraits(dev.algo);
    return (t && t->jedecFields) ? t->jedecFields(dev) : std::vector<JedecField>{};
}

std::uint32_t ExtraFuses(const FileDevice& dev) {
    const AlgoFileTraits* t = FindFileTraits(dev.algo);
    return (t && t->extraFuses) ? t->extraFuses(dev) : 0;
}

std::vector<HexLoadPlace> HexLoadPlaces(const FileDevice& dev) {
    const AlgoFileTraits* t = FindFileTraits(dev.algo);
    return (t && t->hexLoadPlaces) ? t->hexLoadPlaces(dev) : std::vector<HexLoadPlace>{};
}

}  // namespace fennick
