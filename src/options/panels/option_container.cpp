#include "options/panels/option_container.h"

#include "options/panels/hint_pause.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace fennick {

OptionContainer::~OptionContainer() = default;

DescribedContainer::DescribedContainer(const ContainerDesc& desc)
    : box_(new QGroupBox(QString::fromStdString(desc.title))),
      setsHintPause_(desc.hintPause > 0),
      setsHintHidePause_(desc.hintHidePause > 0) {
    if (setsHintPause_) SetHintPause(desc.hintPause);
    if (setsHintHidePause_) SetHintHidePause(desc.hintHidePause);
    box_->setObjectName("GbOption");
    auto* lay = new QVBoxLayout(box_);
    constexpr int kPanelLeft = 2, kBottom = 4;
    // Tops and columns count from the box's own corner; its title and frame
    // take their part first (a title taller than the top pushes the panels
    // below it).
    const QMargins frame = box_->contentsMargins();
    if (desc.runningTop > 0) {
        lay->setContentsMargins(kPanelLeft, std::max(desc.runningTop - frame.top(), 0), kPanelLeft, kBottom);
        lay->setSpacing(0);
    } else if (desc.valueColumn > 0) {
        // The column counts from a left margin of our own, not the style's,
        // which may change once the box is shown.
        QMargins m = lay->contentsMargins();
        lay->setContentsMargins(kPanelLeft, m.top(), kPanelLeft, m.bottom());
    }
    const int panelLeft = frame.left() + lay->contentsMargins().left();
    std::vector<QWidget*> stacked;
    for (const auto& pd : desc.panels) {
        if (pd.visible && !pd.visible()) continue;
        std::visit(
            [&](const auto& p) {
                using T = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<T, RegisterDesc>) {
                    usesBuffer_ = usesBuffer_ || p.live.inBuffer;
                    for (const auto& rs : p.rowStores) usesBuffer_ = usesBuffer_ || rs.inBuffer;
                    auto* panel = new RegisterPanel(p.title, p.widthBits, p.sharedValue, p.regName, box_);
                    panel->SetValueTitle(p.valueTitle);
                    auto fields = FieldList(p.fields);
                    for (std::size_t i = 0; i < fields.size(); ++i) {
                        const Store& s = p.sharedValue || i >= p.rowStores.size() ? p.live : p.rowStores[i];
                        panel->AddField(s, p.defaultValue, fields[i]);
                    }
                    registers.push_back(panel);
                    lay->addWidget(panel);
                } else if constexpr (std::is_same_v<T, StatusRegDesc>) {
                    usesBuffer_ = usesBuffer_ || p.live.inBuffer;
                    auto* panel = new StatusRegPanel(p.title, p.names, p.defaultValue, p.editMask, p.live, box_);
                    if (!p.defaultText.empty()) panel->SetDefaultText(p.defaultText);
                    if (!p.labelFormat.empty()) panel->SetLabelFormat(p.labelFormat);
                    if (!p.labelName.empty()) panel->Title()->setObjectName(QString::fromStdString(p.labelName));
                    if (!p.gridName.empty()) panel->Grid()->setObjectName(QString::fromStdString(p.gridName));
                    if (!p.panelName.empty()) panel->setObjectName(QString::fromStdString(p.panelName));
                    statusRegs.push_back(panel);
                    lay->addWidget(panel);
                } else if constexpr (std::is_same_v<T, Value64Desc>) {
                    auto* panel = new Value64Panel(p.title, p.regLabel, p.get, p.set, box_);
                    if (p.secret) panel->Edit()->setEchoMode(QLineEdit::PasswordEchoOnEdit);
                    values64.push_back(panel);
                    lay->addWidget(panel);
                } else if constexpr (std::is_same_v<T, SectorListDesc>) {
                    auto* panel = new SectorListPanel(p.title, p.label, p.count ? p.count() : -1, p.live, box_);
                    sectorLists.push_back(panel);
                    lay->addWidget(panel);
                } else {
                    auto* panel = new NotePanel(p.title, box_);
                    for (const auto& line : p.lines) panel->AddLine(line);
                    notes.push_back(panel);
                    lay->addWidget(panel);
                }
            },
            pd.panel);
        stacked.push_back(lay->itemAt(lay->count() - 1)->widget());
    }
    if (desc.valueColumn > 0) {
        // One column for every panel: the container's, or further right where
        // a name's word would not fit left of it.
        int column = desc.valueColumn - panelLeft;
        for (auto* panel : registers) column = std::max(column, panel->NarrowestValueColumn());
        for (auto* panel : registers) panel->SetValueColumn(column);
    }
    if (desc.runningTop > 0) {
        runningTop_ = frame.top() + lay->contentsMargins().top();
        for (QWidget* w : stacked) runningTop_ += w->sizeHint().height();
        box_->setMinimumHeight(runningTop_ + kBottom + frame.bottom());
    }
    lay->addStretch(1);
}

DescribedContainer::~DescribedContainer() {
    if (setsHintPause_) SetHintPause(kHintPauseAfterClose);
    if (setsHintHidePause_) SetHintHidePause(kHintPauseAfterClose);
    // The box belongs to the dialog once embedded; before that it is ours.
    if (box_ && !box_->parent()) delete box_;
}

void DescribedContainer::Ok(std::uint8_t& valid) {
    for (auto* list : sectorLists) {
        if (list->Validate() != 1) {
            valid = 0;
            return;
        }
    }
    if (!sectorLists.empty()) valid = 1;
    for (auto* p : registers) p->WriteBack();
    for (auto* p : statusRegs) p->WriteBack();
    for (auto* p : values64) p->WriteBack();
    for (auto* p : sectorLists) p->WriteBack();
    if (usesBuffer_) WriteBackBufferWindow();
}

}  // namespace fennick
