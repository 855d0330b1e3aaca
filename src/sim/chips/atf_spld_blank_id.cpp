// The early ATF16V8 parts whose signature row 58 reads all ones: the same
// serial-row part as the ATF16V8B, without a name in its signature.
#include "sim/chips/atf_spld.h"

namespace fennick::sim {
namespace {

const AtfChipRow kBlankIdRow = [] {
    AtfChipRow r = *FindAtfChipRow("ATF16V8B");
    r.name = "ATF16V8";
    r.signature = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
    return r;
}();

const ChipModelRegistrar kRegistrar("ATF16V8", [] { return MakeAtfChip(kBlankIdRow); });

}  // namespace
}  // namespace fennick::sim
