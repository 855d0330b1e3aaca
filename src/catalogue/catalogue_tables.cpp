// Stand-in definitions of the description tables until the catalogue's own
// land: the manufacturer and package-kind names in full, package row 0 and the
// empty adapter row. Other rows have no text (see catalogue/device_text.h).
#include "catalogue/catalogue_tables.h"

namespace fennick {
namespace {

constexpr const char* kMfgNames[] = {
    "ASAHI KASEI(AKM)", "ALTERA", "AMD", "AMI", "ASAHI KASEI", "ATMEL", "AT&T", "BOWMAR WHITE", "CATALYST", "CYPRESS",
    "DALLAS", "DENSE PAC", "ELECTRONIC", "EPSON", "EXEL", "FUJITSU", "GENERAL INSTRUMENT", "GOULD", "GREENWICH",
    "HARRIS", "HITACHI", "HYNIX", "HP", "HUGHES", "ICCI", "ICT", "IDT", "INTEL", "ISSI", "LATTICE", "MACRONIX",
    "MATSUSHITA", "MICROCHIP", "MICRON", "MITSUBISHI", "MOSTEK", "MOTOROLA", "NATIONAL", "NEC", "OKI", "OMNI WAVE",
    "SIGNETICS(PHILIPS)", "PRETEC", "RCA", "RICOH", "ROCKWELL", "SAMSUNG", "SEEQ", "SEIKO", "ST", "SHARP", "SIEMENS",
    "PHILIPS", "SIMTEK", "SMOS", "SONY", "SST", "SYNERTEK", "TEXAS INSTRUMENTS", "TOSHIBA", "VLSI",
    "WAFERSCALE INTEGRATION", "WINBOND", "XICOR", "XILINX", "ZILOG", "GENERIC ALGORITHM", "QUICK PULSE ALGORITHM",
    "RUSSIAN", "LG SEMICON", "ALLIANCE", "AMD(MMI)", "FAIRCHILD", "SILICONIANS", "WHITE MICROELECTRONICS", "TEMIC",
    "ROHM", "VANTIS", "LINVEX TECHNOLOGY", "SANYO", "Eon Silicon Solution Inc.", "BRIGHT", "PMC", "SYNCMOS",
    "MOSEL VITELIC", "NEXFLASH", "AMIC", "IMT", "HOLTEK", "ALi", "ICSI", "BENCHMARQ", "NanoAmp Solutions", "SMSC",
    "SILICON7", "M-SYSTEMS", "MEDIA REALITY TECH.", "GENCORE", "SENSORY", "EXCELSEMI", "SPANSION", "TELECHIP",
    "NOVATEK MICROELECTRONICS", "QP SEMICONDUCTOR", "RAMTRON", "ANACHIP", "SILICONLABS", "ICE",
    "AUSTIN-SEMICONDUCTOR", "NTE", "CERAMATE", "APLUS FLASH TECH", "ATC", "GENERIC RAM", "MCS-LOGIC", "MEGAWIN",
    "BMT", "NXP", "PARALLAX", "KHIC", "NUMONYX", "FREESCALE", "ESMT", "ZEMPRO ELECTRONIC", "PCT", "NUVOTON", "CYROD",
    "FIDELIX", "ON SEMICONDUCTOR", "GREENLIANT", "RENESAS", "GigaDevice", "ADESTO", "EFST", "Chingis", "XMC", "MAXIM",
    "TESLA", "INTERSIL",
};

constexpr const char* kPkgKindNames[] = {
    "DIP", "PLCC", "QFP", "SOP", "TSOP", "SSOP", "CIC", "BGA", "sTSOP", "SOIC", "SDIP", "EBGA", "TQFP", "VQFP", "LAP",
    "TSSOP", "MSOP", "MLP", "MLF", "DFN", "CASON", "MAP", "QFN", "TFBGA", "WFBGA", "WSON", "LCC", "VDFN", "dBGA",
    "SCM", "TDFN", "SOT23-", "EDIP", "PQFP", "LQFP", "WQFN", "USON", "LAP", "SOJ", "UDFN", "VVSOP", "VSOP", "XSON",
    "WLCSP", "WDFN", "TO-92.", "PR-35.", "TSOPII",
};

// Row 0: the 8-pin DIP seated with pin 1 at socket pin 21.
constexpr PinInfoRow kPinInfo[] = {
    {-1, 0, 0, "28", "24", 0, 8, 0, "8", "4"},
};

constexpr const char* kAdapters[] = {""};

}  // namespace

const std::span<const char* const> MfgNames{kMfgNames};
const std::span<const char* const> PkgKindNames{kPkgKindNames};
const std::span<const PinInfoRow> PinInfoData{kPinInfo};
const std::span<const char* const> AdapterNames{kAdapters};
const std::span<const char* const> Adapter3Names{kAdapters};

}  // namespace fennick
