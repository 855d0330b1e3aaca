// Registers the algorithm records and device rows of the CPLDs (JTAG and MAX 7000 kinds).
#pragma once

namespace fennick {

void RegisterCpldFamilies();

}  // namespace fennick
