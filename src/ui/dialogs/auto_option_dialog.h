// The auto options: which steps the Auto operation runs for the current
// device, kept in the auto-step word of the programmer model.
#pragma once

#include <QDialog>
#include <cstdint>

#include "core/sv_record.h"

class QCheckBox;

namespace fennick {

// The auto-step word: one bit a step, and 0x8000 once the word has been set.
inline constexpr std::uint16_t kAutoErase = 0x0020;
inline constexpr std::uint16_t kAutoBlank = 0x0001;
inline constexpr std::uint16_t kAutoProgram = 0x0002;
inline constexpr std::uint16_t kAutoVerify = 0x0008;
inline constexpr std::uint16_t kAutoSecurity = 0x0040;
inline constexpr std::uint16_t kAutoVectorTest = 0x4000;
inline constexpr std::uint16_t kAutoWordSet = 0x8000;

class TFormAutoPgmOpt : public QDialog {
    Q_OBJECT

public:
    explicit TFormAutoPgmOpt(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    void Store();

    QCheckBox* boxes_[6]{};
};

void ShowFormAutoPgmOpt();

}  // namespace fennick
