// The configuration-memory families of the classic table (parallel-port
// models).
#pragma once

namespace fennick {

// Every record of those families.
void RegisterClassicConfigProms();

}  // namespace fennick
