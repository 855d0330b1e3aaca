#include "app/edition.h"

#include <QString>

#include "core/data_file.h"

namespace fennick {
namespace {

constexpr ModelNameSlot kEnd{-1, nullptr};

constexpr std::array<Edition, 5> kEditions = {{
    {"oz",
     "Ostrel",
     "oz.dat",
     "oz.cfg",
     {{{0, "Ostrel-A"}, {1, "Ostrel-A 8Gang"}, {2, "Ostrel-B"}, {3, "Ostrel-C"}, kEnd}}},
    {"virell", "VIRELL", "virell.dat", "virell.cfg", {{{3, "Yorvane2"}, {4, "Tessik"}, {5, "Tessik400"}, kEnd}}},
    {"yvlite", "Fennick", "yvlite.dat", "yvlite.cfg", {{{4, "Yorvane2 Lite"}, kEnd}}},
    {"pz",
     "Pardum",
     "pz.dat",
     "pz.cfg",
     {{{0, "Pardum-1"}, {2, "Pardum-2"}, {3, "Pardum-1U"}, {6, "Pardum-2U"}, kEnd}}},
    {nullptr,
     "Fennick",
     "fq.dat",
     "fq.cfg",
     {{{0, "Yorvane"},
       {1, "Yorvane-8Gang"},
       {2, "Dunmere"},
       {3, "Yorvane-II"},
       {4, "Ombrel"},
       {5, "Halvek4G"},
       {6, "Dunmere2"},
       {7, "Yorvane-III"},
       {8, "Halvek-II"},
       {9, "Dunmere-3"}}}},
}};

}  // namespace

const Edition& EditionForExecutable(std::string_view exeFileName) {
    QString name = QString::fromUtf8(exeFileName.data(), static_cast<qsizetype>(exeFileName.size()));
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) name.chop(4);
    for (const Edition& e : kEditions) {
        if (e.exeName && name.compare(QLatin1String(e.exeName), Qt::CaseInsensitive) == 0) return e;
    }
    return kEditions.back();
}

void SelectEdition(const Edition& edition, const std::string& programFolder) {
    AppTitle = edition.title;
    DatFileName = edition.datFile;
    CfgFileName = edition.cfgFile;
    ModelNames = {};
    for (const ModelNameSlot& m : edition.models) {
        if (m.slot < 0) break;
        ModelNames[static_cast<std::size_t>(m.slot)] = m.name;
    }
    LibraryPath = programFolder;
    HwModel = AppTitle == "VIRELL" ? 5 : 8;
}

}  // namespace fennick
