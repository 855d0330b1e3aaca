#pragma once

namespace fennick {

void RegisterAt89c51rc2Options();

}  // namespace fennick
