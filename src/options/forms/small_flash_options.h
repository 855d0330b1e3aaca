// The option containers of the small 25-series, N25Q, SST26, AT25DF and
// EN25 families in the common option dialog.
#pragma once

namespace fennick {

void RegisterSmallFlashOptions();

}  // namespace fennick
