// The chip families: each family module adds its algorithm records and its
// device registrations here, once at start-up, before the first binding.
#pragma once

namespace fennick {

void RegisterFamilies();

}  // namespace fennick
