// Remembered window position, size and column widths in the settings record.
#pragma once

#include <QPoint>
#include <cstdint>
#include <optional>

#include "core/sv_record.h"

class QWidget;
class QHeaderView;

namespace fennick {

// The position a window is remembered by: the top left of its inside, below
// the title bar, so that it comes back where it was whatever frame the
// window manager draws, and whether or not the window was shown before.
QPoint WindowInsidePos(const QWidget* window);
void MoveWindowInside(QWidget* window, QPoint pos);

struct WindowBoundsFields {
    std::optional<SvField<std::int32_t>> top, left;  // some windows keep only their size
    SvField<std::int32_t> height, width;
};

// Restores the remembered bounds when a width was stored; the position only
// when it lies on the screen.
bool RestoreWindowBounds(QWidget* window, const WindowBoundsFields& fields);
void StoreWindowBounds(const QWidget* window, const WindowBoundsFields& fields);

// True when the point lies above the desktop's bottom and left of its right
// edge (all screens together); a window restores a remembered position only
// then.
bool IsOnDesktop(int top, int left);
// Remembered position only (the window keeps the size of its layout).
void RestoreWindowPos(QWidget* window, SvField<std::int32_t> top, SvField<std::int32_t> left);
void StoreWindowPos(const QWidget* window, SvField<std::int32_t> top, SvField<std::int32_t> left);

// Column widths, restored only where a width was stored.
void RestoreColumnWidths(QHeaderView* header, const SvFieldArray<std::int32_t>& widths);
void StoreColumnWidths(const QHeaderView* header, const SvFieldArray<std::int32_t>& widths);

}  // namespace fennick
