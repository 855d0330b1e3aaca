// The two NAND option dialogs: the classic one of the parallel NAND families
// (program block size, reservoir start, logical or physical read, the
// bad-block list) and the serial NAND one (device block range, bad-block
// limit, reservoir start, user bad mark, the bad-block list). Values that do
// not fit are corrected silently on OK, never refused.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace fennick {

// The routine behind "&Display bad block list" for an algorithm on the
// programmer in use; empty when none is bound (the button does nothing).
std::string NandBadBlockRoutine(int algo, bool parallelPort);

class OptNandDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptNandDialog(QWidget* parent = nullptr);
    // OK: the values into the NAND working values and settings.
    void Store();

    QGroupBox* ReadModeGroup() const { return readMode_; }
    QRadioButton* PhysicalButton() const { return physical_; }
    QLineEdit* ProgramBlockSize() const { return pgmBlock_; }
    QLineEdit* ReservoirStart() const { return reservoir_; }
    QPushButton* DisplayButton() const { return display_; }

private:
    int ReadModeIndex() const;
    QPushButton* display_;
    QGroupBox* readMode_;
    QRadioButton* logical_;
    QRadioButton* physical_;
    QLabel* pgmLabel_;
    QLineEdit* pgmBlock_;
    QLabel* reservoirLabel_;
    QLineEdit* reservoir_;
    std::string routine_;
};

class OptSpiNandDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptSpiNandDialog(QWidget* parent = nullptr);
    void Store();

    QLineEdit* ReservoirStart() const { return reservoir_; }
    QLineEdit* MaxBad() const { return maxBad_; }
    QLineEdit* StartBlock() const { return start_; }
    QLineEdit* WriteEnd() const { return end_; }
    QCheckBox* DeviceRange() const { return range_; }
    QRadioButton* LogicalButton() const { return logical_; }
    QRadioButton* SkipButton() const { return skip_; }
    QRadioButton* PhysicalButton() const { return physical_; }
    QRadioButton* ReservoirButton() const { return useReservoir_; }
    QGroupBox* AlgorithmGroup() const { return algorithm_; }
    QGroupBox* ReservoirGroup() const { return reservoirGroup_; }

private:
    void Enable();
    QGroupBox* readMode_;
    QRadioButton* logical_;
    QRadioButton* physical_;
    QGroupBox* algorithm_;
    QRadioButton* skip_;
    QRadioButton* useReservoir_;
    QGroupBox* reservoirGroup_;
    QLineEdit* reservoir_;
    QLineEdit* maxBad_;
    QCheckBox* range_;
    QGroupBox* rangeGroup_;
    QLineEdit* start_;
    QLineEdit* end_;
    QCheckBox* showBad_;
    QPushButton* display_;
    QCheckBox* userMark_;
    QGroupBox* userMarkGroup_;
    QLineEdit* pageIndex_;
    QLineEdit* spareIndex_;
};

// The clamps of the serial NAND dialog's OK, on the four block values.
struct SpiNandBlocks {
    std::uint32_t reservoir = 0, maxBad = 0, start = 0, end = 0;
};
SpiNandBlocks ClampSpiNandBlocks(SpiNandBlocks v);
// The classic dialog's clamps of the block map family: reservoir start and
// program block size.
void ClampNandReservoir(int& reservoir, int& pgmBlock);

}  // namespace fennick
