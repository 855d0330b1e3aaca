// An option container: the family's options of the common option dialog, in
// one group box. Most families describe theirs as a list of panels (register
// layouts, bit grids, sector lists, notes); a family with an unusual layout
// derives its own container.
#pragma once

#include <QGroupBox>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "options/option_store.h"
#include "options/panels/option_panels.h"

namespace fennick {

class OptionContainer {
public:
    virtual ~OptionContainer();
    // The group box that the common dialog embeds; the dialog owns it then.
    virtual QGroupBox* GbOption() = 0;
    // OK of the common dialog: checks and stores the options. A failed check
    // shows its message and clears `valid`, which keeps the dialog open; a
    // container without checks leaves `valid` as it is.
    virtual void Ok(std::uint8_t& valid) = 0;
};

// --- Panels by description --------------------------------------------------
struct RegisterDesc {
    std::string title;
    const char* regName = nullptr;  // none: no register-name column, plain title
    bool valueTitle = false;        // without a register name: the title still shows value and default
    int widthBits = 8;
    bool sharedValue = true;
    Store live;  // with a shared value: the register image
    std::uint32_t defaultValue = 0;
    std::vector<BitFieldDesc> fields;
    std::vector<Store> rowStores;  // without a shared value: one store a row
};
struct StatusRegDesc {
    std::string title;
    BitNames8 names;
    std::uint8_t defaultValue = 0;
    std::uint8_t editMask = 0;
    Store live;
    std::string defaultText;  // shown in place of the default value when given
    // The title line as a format of the working value and the default, e.g.
    // " Status Register [%02Xh Default:00h] "; empty: title, value and default.
    std::string labelFormat;
    std::string labelName, gridName;  // object names of the title line and the grid
    std::string panelName;            // object name of the panel holding both
};
struct Value64Desc {
    std::string title, regLabel;
    std::function<std::uint64_t()> get;
    std::function<void(std::uint64_t)> set;
    bool secret = false;  // a password: masked except while it is edited
};
struct SectorListDesc {
    std::string title, label;
    std::function<int()> count;  // -1: no device limit
    TextStore live;
};
struct NoteDesc {
    std::string title;
    std::vector<std::string> lines;
};

struct PanelDesc {
    std::variant<RegisterDesc, StatusRegDesc, Value64Desc, SectorListDesc, NoteDesc> panel;
    // Shown (and stored) only when this holds for the current device.
    std::function<bool()> visible;
};

struct ContainerDesc {
    std::string title;  // the group box title
    std::vector<PanelDesc> panels;
    // The x in the group box where the choice list or edit of every register
    // row begins, whatever its label's width (0: where each panel's longest
    // label ends).
    int valueColumn = 0;
    // The top of the first panel in the group box; the panels then follow
    // one another without gaps, and the box ends 4 pixels below the last
    // (0: the layout's own margins and spacing).
    int runningTop = 0;
    // The program's hint pause and hint hide pause while the container is
    // open (0: left as they are); each is set back to kHintPauseAfterClose
    // when it closes.
    int hintPause = 0;
    int hintHidePause = 0;
};

// A container built from a description: panels stacked top to bottom; OK
// checks every sector list first and stores nothing unless all are good.
class DescribedContainer : public OptionContainer {
public:
    explicit DescribedContainer(const ContainerDesc& desc);
    ~DescribedContainer() override;
    QGroupBox* GbOption() override { return box_; }
    void Ok(std::uint8_t& valid) override;
    // With a running top: the top of the next panel, that is the bottom of
    // the last one.
    int RunningTop() const { return runningTop_; }

    std::vector<RegisterPanel*> registers;
    std::vector<StatusRegPanel*> statusRegs;
    std::vector<Value64Panel*> values64;
    std::vector<SectorListPanel*> sectorLists;
    std::vector<NotePanel*> notes;

private:
    QGroupBox* box_;
    bool usesBuffer_ = false;
    int runningTop_ = 0;
    bool setsHintPause_ = false, setsHintHidePause_ = false;
};

}  // namespace fennick
