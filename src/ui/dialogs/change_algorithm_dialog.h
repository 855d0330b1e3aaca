// The change-algorithm dialog: overrides the programming parameters of the
// current device (supply voltages, pulse widths, retries, page size) within
// their limits until the next device selection. Which parameters are offered
// depends on the parameter group of the current algorithm.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace fennick {

inline constexpr int kChgAlgoParams = 10;
inline constexpr int kChgAlgoGroupCount = 13;
inline constexpr int kChgAlgoNoGroup = 99;

struct ChgAlgoLimit {
    const char* name;
    std::uint32_t min, max;
};
extern const ChgAlgoLimit ChgAlgoLimits[11];
extern const int ChgAlgoGroups[kChgAlgoGroupCount][kChgAlgoParams];

// Volts with two decimals from 10 mV ("None" for 0), and back.
std::string FmtVolt(std::uint32_t value);
std::uint32_t ParseVolt(const std::string& text);

class TChangeAlgorithm1 : public QDialog {
    Q_OBJECT

public:
    explicit TChangeAlgorithm1(int group, QWidget* parent = nullptr);

    // Row position of a parameter code, or -1 when it is not offered.
    int RowOf(int code) const { return rowOf_[code]; }
    QLineEdit* Edit(int code) const { return edits_[code]; }

    // 0 shows pg in the edits; 1 stores every edit that lies within its limits.
    void SyncEdits(int mode);

private:
    std::array<QLabel*, kChgAlgoParams> labels_{};
    std::array<QLineEdit*, kChgAlgoParams> edits_{};
    std::array<QLabel*, kChgAlgoParams> units_{};
    std::array<int, kChgAlgoParams> rowOf_{};
    std::array<QString, kChgAlgoParams> shown_{};
};

void ShowChangeAlgorithm();

}  // namespace fennick
