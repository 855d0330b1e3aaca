// The pictures of the main window's tool buttons, drawn in code so that they
// stay sharp at any scale: one small drawing a command.
#pragma once

#include <QIcon>

namespace fennick {

enum class ToolIcon {
    SelectByHistory,
    Select,
    DeviceInfo,
    Edit,
    BlankCheck,
    Program,
    Read,
    Verify,
    Erase,
    Security,
    Option,
    Auto,
    Load,
    Save,
    LoadProject,
    SaveProject,
    VectorTest,
    TtlTest,
    RamTest,
    ConcurrentMode,
    ResetCounter,
};

QIcon MakeToolIcon(ToolIcon which);

}  // namespace fennick
