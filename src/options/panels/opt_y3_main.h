// The option dispatcher of the serial-memory, NAND and newer microcontroller
// families, and their common option dialog: program options and operation
// areas on the left, the family's container on the right.
//
// A family takes part by registering itself for its algorithm number: the
// store of its area mask, an initialiser that names the areas of the current
// device (and writes its option defaults with action 1), and a factory of its
// container (usually a DescribedContainer). The dispatcher handles the mask.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "options/option_store.h"
#include "options/panels/option_container.h"

class QCheckBox;
class QScrollArea;
class QPushButton;

namespace fennick {

// Dispatcher actions.
inline constexpr int kOptBuild = 0;
inline constexpr int kOptDefaults = 1;
inline constexpr int kOptLoad = 2;
inline constexpr int kOptStore = 3;

struct Y3Family {
    Store maskField;  // the family's area mask in the settings record
    // Every action: AreaNames/AreaCount and the register descriptions of the
    // current device; action 1 also the family's option defaults.
    std::function<void(int action)> Init;
    std::function<std::unique_ptr<OptionContainer>()> MakeContainer;
};

void RegisterY3Family(int algo, Y3Family family);
void ResetY3Families();
// True when the algorithm has a container in the dispatcher's list.
bool IsY3Algo(int algo);

// The dispatcher: 1, or -1 when the current algorithm has no container
// (nothing is then changed).
int InitDevOption(int action);
// The Option operation of the algorithms of the list: the common dialog.
int ShowOptY3Main();

// The container of the dialog being shown (empty otherwise).
extern std::unique_ptr<OptionContainer> OptY3Form;
extern QGroupBox* OptY3Gb;

class ChoiceRow;

class OptY3MainDialog : public QDialog {
    Q_OBJECT
public:
    // showAreas false: the current algorithm has no container, so the areas
    // left by another device are neither shown nor stored.
    OptY3MainDialog(bool showAreas, QWidget* parent = nullptr);
    ~OptY3MainDialog() override;

    std::uint8_t Valid = 1;
    ChoiceRow* ProgramRow(int i) const { return rows_[static_cast<std::size_t>(i)]; }
    QCheckBox* AreaBox(int i) const { return areas_[static_cast<std::size_t>(i)]; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QScrollArea* Scroll() const { return scroll_; }

private:
    void OkClicked();
    bool showAreas_;
    std::array<ChoiceRow*, 5> rows_{};
    std::array<QCheckBox*, 16> areas_{};
    QPushButton* ok_;
    QPushButton* cancel_;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace fennick
