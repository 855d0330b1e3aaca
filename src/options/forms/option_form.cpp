#include "options/forms/option_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <map>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/forms/option_widgets.h"
#include "options/option_actions.h"
#include "options/panels/masked_digit_edit.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/option_panels.h"
#include "ui/dialogs/dialog_fields.h"
#include "ui/lang_fonts.h"
#include "ui/qt_frontend.h"

namespace fennick {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

int Shift(std::uint32_t mask) {
    int s = 0;
    while (s < 32 && !((mask >> s) & 1u)) ++s;
    return s;
}
int Width(std::uint32_t mask) {
    int n = 0;
    for (int b = 0; b < 32; ++b) n += (mask >> b) & 1u;
    return n;
}

std::uint32_t FieldMaskOf(const FieldDesc& f) { return f.mask ? f.mask : f.store.Mask(); }
std::uint32_t FieldMax(const FieldDesc& f) { return f.max ? f.max : (FieldMaskOf(f) >> Shift(FieldMaskOf(f))); }
std::uint32_t ItemValue(const FieldDesc& f, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < f.values.size() ? f.values[static_cast<std::size_t>(i)]
                                                                   : static_cast<std::uint32_t>(i);
}
int ItemOf(const FieldDesc& f, std::uint32_t v) {
    for (std::size_t i = 0; i < f.items.size(); ++i)
        if (ItemValue(f, static_cast<int>(i)) == v) return static_cast<int>(i);
    return -1;
}

// A bit string: one character a bit, most significant first; fixed bits
// show "x" and keep their value.
// A blank separates groups of `group` bits (0: none).
bool GroupEnds(int b, int width, int group) { return group > 0 && b > 0 && (width - b) % group == 0; }

QString BitMask(int width, std::uint32_t fixed, int group) {
    QString m;
    for (int b = width - 1; b >= 0; --b) {
        m += ((fixed >> b) & 1u) ? "\\x" : "B";
        if (GroupEnds(b, width, group)) m += ' ';
    }
    return m;
}

QString BitText(std::uint32_t v, int width, std::uint32_t fixed, int group) {
    QString t;
    for (int b = width - 1; b >= 0; --b) {
        t += ((fixed >> b) & 1u) ? 'x' : (((v >> b) & 1u) ? '1' : '0');
        if (GroupEnds(b, width, group)) t += ' ';
    }
    return t;
}

// --- The table of show functions ---------------------------------------------
struct ShowRow {
    const char* name;
    Placement placement;
    std::vector<int> algos;
};

const std::vector<ShowRow>& ShowRows() {
    using P = Placement;
    static const std::vector<ShowRow> rows = {
        {"ShowOptAll", P::Remembered, {149, 334, 509}},
        {"ShowOpt000", P::Remembered, {426}},
        {"ShowOpt24xxx", P::Remembered, {14, 16}},
        {"ShowOpt25xxx", P::BesideMain, {13, 441}},
        {"ShowOpt25xxx1", P::BesideMain, {57}},
        {"ShowOpt28xxx", P::Design, {1, 5, 502}},
        {"ShowOpt49F010", P::BesideMain, {40, 41}},
        {"ShowOpt49LF00x", P::BesideMain, {94}},
        {"ShowOpt87C76x", P::Remembered, {189}},
        {"ShowOpt89C51CC02", P::BesideMain, {356}},
        {"ShowOpt89C51Rx", P::Design, {188, 192, 377, 459}},
        {"ShowOpt89CSST", P::Design, {118, 331, 415}},
        {"ShowOpt89LPC9xx", P::Design, {329, 346}},
        {"ShowOpt89LPx05x", P::Remembered, {416, 417}},
        {"ShowOpt93Sxx", P::Design, {394}},
        {"ShowOpt99C52", P::Design, {168}},
        {"ShowOptT89C51RD2", P::Remembered, {128, 388}},
        {"ShowOptT87C5111", P::Design, {374}},
        {"ShowOptACE1x0x", P::Remembered, {338}},
        {"ShowOptAT17Cxx", P::BesideMain, {31, 355}},
        {"ShowOptAT89C5x", P::BesideMain, {105, 106, 126, 178, 187, 193, 197, 199, 340, 390}},
        {"ShowOptAT89C51xD2", P::Remembered, {375}},
        {"ShowOptAT90Sxx", P::Remembered, {117, 119, 125}},
        {"ShowOptATmega", P::Design, {152, 153, 380}},
        {"ShowOptGms87c1202", P::BesideMain, {175}},
        {"ShowOptNand", P::BesideMain, {83, 86, 354, 359, 360, 362, 366, 367, 368, 411}},
        {"ShowOptP18Cx", P::Design, {335}},
        {"ShowOptP18Fxxxx", P::Remembered, {350, 381, 421}},
        {"ShowOptP18F24J10", P::Remembered, {451}},
        {"ShowOptPic", P::Remembered, {110, 111, 112, 115, 116, 121}},
        {"ShowOptP12C5xx", P::Remembered, {114}},
        {"ShowOptP16C7xx", P::BesideMain, {336}},
        {"ShowOptP16F8x", P::Design, {395, 403, 404, 406, 460, 463}},
        {"ShowOptP17C4x", P::Remembered, {113}},
        {"ShowOptSecProt", P::Remembered, {6, 20, 22, 24, 27, 37, 42, 46, 52, 55, 72, 73, 74, 78, 376, 396, 420, 504}},
        {"ShowOptST62x", P::Remembered, {180}},
        {"ShowOptST7", P::Remembered, {418}},
        {"ShowOptTiny1x", P::Remembered, {154}},
        {"ShowOptTiny2x", P::Design, {454, 455}},
        {"ShowOptW78E5x", P::Remembered, {108, 122}},
        {"ShowOptX68C64", P::Remembered, {8, 9, 50, 51}},
        {"ShowOptX76F100", P::Remembered, {45}},
        {"ShowOptX76F041", P::Remembered, {453}},
        {"ShowOptXC17xx", P::Remembered, {30, 34}},
        {"ShowOptXCF00P", P::Remembered, {427}},
        {"ShowOptZilog", P::Remembered, {160, 161, 162, 163, 164, 165, 166}},
        {"ShowOptAT91S", P::Remembered, {439}},
        {"ShowOptAT90xxx", P::Design, {456}},
        {"ShowOptSM59xx", P::Design, {452}},
        {"ShowOptMPC89x51", P::Remembered, {442}},
        {"ShowOptXC18V00", P::Remembered, {96}},
        {"ShowOptdsP30Fxxxx", P::Remembered, {450}},
        {"ShowOptSXxxAC", P::Remembered, {462}},
        {"ShowOptSecProtM28W", P::Remembered, {26}},
        {"ShowOptLpc2xxx", P::Remembered, {512}},
        {"ShowOpt89C51RE2", P::Design, {514}},
        {"ShowOpt25xxxCfg", P::BesideMain, {519}},
        {"ShowOptAT45DB", P::Design, {43}},
        {"ShowOpt89V52X", P::Design, {464}},
        {"ShowOptSTM8Lxxxx", P::Remembered, {522}},
        {"ShowOptSTM8Sxxxx", P::Remembered, {467}},
        {"ShowOptZ8F02xx", P::Remembered, {469}},
        {"ShowOptP16F193x", P::Design, {465, 470}},
        {"ShowOptdsP33Fxxxx", P::Remembered, {468}},
        {"ShowOptW78E052", P::Remembered, {517}},
        {"ShowOpt89CSSTRC", P::Design, {131}},
        {"ShowOptP24FxxKA3xx", P::Remembered, {471}},
        {"ShowOptSPI_Nand8", P::Remembered, {497}},
    };
    return rows;
}

std::map<std::string, OptionDialogFactory>& Dialogs() {
    static std::map<std::string, OptionDialogFactory> dialogs;
    return dialogs;
}

const ShowRow* RowOf(int algo) {
    for (const auto& r : ShowRows())
        for (int a : r.algos)
            if (a == algo) return &r;
    return nullptr;
}

// On the USB models these two open the common dialog of the newer families.
bool OpensY3(int algo) {
    if (algo == 388 || algo == 411) return !IsParallelModel(HwModel);
    // 587 opens the common dialog without a container of its own.
    return IsY3Algo(algo) || algo == 587;
}

}  // namespace

// --- Placement -------------------------------------------------------------------

int ShowPlaced(QDialog& dialog, Placement placement) {
    switch (placement) {
        case Placement::Remembered:
            return ShowModalAtOptPos(&dialog);
        case Placement::BesideMain:
            dialog.move(GetMainLeft() + 320, GetMainTop() + 100);
            break;
        case Placement::Design:
            break;
    }
    return dialog.exec();
}

// --- OptionForm -------------------------------------------------------------------

OptionForm::OptionForm(OptionFormDesc desc, QWidget* parent) : QDialog(parent), desc_(std::move(desc)) {
    setWindowTitle(Q(desc_.caption));
    if (!desc_.name.empty()) setObjectName(Q(desc_.name));
    setFont(LangCaptionFont(font()));
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* fieldsCol = new QVBoxLayout;
    body->addLayout(fieldsCol, 1);
    outer->addLayout(body, 1);
    std::map<std::string, QFormLayout*> groups;
    auto formFor = [&](const std::string& group) {
        auto it = groups.find(group);
        if (it != groups.end()) return it->second;
        QFormLayout* form = nullptr;
        if (group.empty()) {
            form = new QFormLayout;
            fieldsCol->addLayout(form);
        } else {
            auto* box = new QGroupBox(Q(group), this);
            for (const auto& [title, name] : desc_.groupNames)
                if (title == group) box->setObjectName(Q(name));
            form = new QFormLayout(box);
            fieldsCol->addWidget(box);
        }
        groups[group] = form;
        return form;
    };
    for (const auto& f : desc_.fields) {
        if (f.visible && !f.visible()) {
            widgets_.push_back(nullptr);
            continue;
        }
        QFormLayout* form = formFor(f.group);
        QWidget* w = nullptr;
        switch (f.widget) {
            case FieldWidget::Choice: {
                auto* c = new QComboBox(this);
                for (const auto& s : f.items) c->addItem(Q(s));
                IgnoreWheel(c);
                w = c;
                form->addRow(Q(f.label), c);
                break;
            }
            case FieldWidget::Radio: {
                auto* box = new QGroupBox(Q(f.label), this);
                auto* lay = new QVBoxLayout(box);
                auto* group = new QButtonGroup(box);
                for (std::size_t i = 0; i < f.items.size(); ++i) {
                    auto* rb = new QRadioButton(Q(f.items[i]), box);
                    group->addButton(rb, static_cast<int>(i));
                    lay->addWidget(rb);
                }
                w = box;
                form->addRow(box);
                break;
            }
            case FieldWidget::Check: {
                auto* c = new QCheckBox(Q(f.label), this);
                w = c;
                form->addRow(c);
                break;
            }
            case FieldWidget::HexEdit:
            case FieldWidget::DecEdit: {
                bool hex = f.widget == FieldWidget::HexEdit;
                auto* e = new QLineEdit(this);
                std::uint32_t max = FieldMax(f);
                e->setMaxLength(static_cast<int>(FormatTemp(hex ? "%X" : "%u", max).size()));
                e->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(hex ? "[0-9A-Fa-f]*" : "[0-9]*"), e));
                e->setToolTip(Q(hex ? FormatTemp("0x%X-0x%X", f.min, max) : FormatTemp("%u-%u", f.min, max)));
                connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                    int pos = e->cursorPosition();
                    e->setText(t.toUpper());
                    e->setCursorPosition(pos);
                    e->setModified(true);
                });
                w = e;
                form->addRow(Q(f.label), e);
                break;
            }
            case FieldWidget::BitString: {
                auto* e = new QLineEdit(this);
                int width = Width(FieldMaskOf(f));
                e->setInputMask(BitMask(width, f.fixedBits, f.bitGroup));
                QFont mono("Monospace");
                mono.setStyleHint(QFont::TypeWriter);
                e->setFont(mono);
                w = e;
                form->addRow(Q(f.label), e);
                break;
            }
            case FieldWidget::IdPair: {
                auto* e = new IdHexTextPair(std::max(1, Width(FieldMaskOf(f)) / 8), true, this);
                w = e;
                form->addRow(Q(f.label), e);
                break;
            }
        }
        w->setObjectName(f.name.empty() ? QString("Field%1").arg(widgets_.size()) : Q(f.name));
        if (!f.labelName.empty())
            if (QWidget* label = form->labelForField(w)) label->setObjectName(Q(f.labelName));
        if (f.enabled && !f.enabled()) {
            if (f.widget == FieldWidget::Choice) {
                auto* c = static_cast<QComboBox*>(w);
                if (f.shownWhenDisabled >= 0)
                    c->setCurrentIndex(f.shownWhenDisabled);
                else
                    c->clear();
            }
            w->setEnabled(false);
        }
        widgets_.push_back(w);
    }
    if (desc_.preview) {
        preview_ = new QLabel(this);
        preview_->setObjectName("Preview");
        fieldsCol->addWidget(preview_);
    }
    if (desc_.preview || desc_.onChange) {
        for (QWidget* w : widgets_) {
            if (!w) continue;
            if (auto* c = qobject_cast<QComboBox*>(w))
                connect(c, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
            else if (auto* b = qobject_cast<QCheckBox*>(w))
                connect(b, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                connect(e, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
            else if (auto* g = w->findChild<QButtonGroup*>())
                connect(g, &QButtonGroup::idToggled, this, [this] { UpdatePreview(); });
        }
    }
    fieldsCol->addStretch(1);
    if (!desc_.actions.empty()) {
        auto* col = new QVBoxLayout;
        for (const auto& a : desc_.actions) {
            auto* b = new QPushButton(Q(a.caption), this);
            if (!a.name.empty()) b->setObjectName(Q(a.name));
            actions_.push_back(b);
            col->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, &a] { RunAction(a); });
        }
        col->addStretch(1);
        body->addLayout(col);
    }
    auto* buttons = new QDialogButtonBox(this);
    if (desc_.closeOnly) {
        cancel_ = buttons->addButton("&Close", QDialogButtonBox::RejectRole);
    } else if (desc_.closeStores) {
        ok_ = buttons->addButton("&Close", QDialogButtonBox::AcceptRole);
        connect(ok_, &QPushButton::clicked, this, [this] {
            if (StoreFields()) accept();
        });
    } else {
        ok_ = desc_.okText.empty() ? buttons->addButton(QDialogButtonBox::Ok)
                                   : buttons->addButton(Q(desc_.okText), QDialogButtonBox::AcceptRole);
        cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
        connect(ok_, &QPushButton::clicked, this, [this] {
            if (StoreFields()) accept();
        });
    }
    if (cancel_) connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    if (ok_ && !desc_.okName.empty()) ok_->setObjectName(Q(desc_.okName));
    if (cancel_ && !desc_.cancelName.empty()) cancel_->setObjectName(Q(desc_.cancelName));
    outer->addWidget(buttons);
    LoadFields();
}

bool OptionForm::Usable(std::size_t i) const {
    const auto& f = desc_.fields[i];
    return widgets_[i] && (!f.enabled || f.enabled());
}

void OptionForm::UpdatePreview() {
    if (!loading_) changed_ = true;
    if (desc_.onChange && !inChange_) {
        inChange_ = true;
        desc_.onChange(*this);
        inChange_ = false;
    }
    if (!preview_) return;
    std::vector<std::uint32_t> values;
    if (PendingValues(values, true)) preview_->setText(Q(desc_.preview(*this, values)));
}

void OptionForm::LoadFields() {
    loading_ = true;
    for (std::size_t i = 0; i < desc_.fields.size(); ++i) {
        QWidget* w = widgets_[i];
        const auto& f = desc_.fields[i];
        if (!Usable(i) && !(w && f.loadWhenDisabled)) continue;
        std::uint32_t mask = FieldMaskOf(f);
        std::uint32_t bits = (f.store.Get() & mask) >> Shift(mask);
        int item = f.itemOf ? f.itemOf(bits) : ItemOf(f, bits);
        switch (f.widget) {
            case FieldWidget::Choice:
                static_cast<QComboBox*>(w)->setCurrentIndex(item);
                break;
            case FieldWidget::Radio: {
                auto* group = w->findChild<QButtonGroup*>();
                if (auto* b = group->button(item)) b->setChecked(true);
                break;
            }
            case FieldWidget::Check:
                static_cast<QCheckBox*>(w)->setChecked((bits != 0) != f.inverted);
                break;
            case FieldWidget::HexEdit: {
                int digits = static_cast<int>(FormatTemp("%X", FieldMax(f)).size());
                static_cast<QLineEdit*>(w)->setText(Q(FormatTemp("%0*X", digits, bits)));
                break;
            }
            case FieldWidget::DecEdit:
                static_cast<QLineEdit*>(w)->setText(Q(FormatTemp("%u", bits)));
                break;
            case FieldWidget::BitString:
                static_cast<QLineEdit*>(w)->setText(BitText(bits, Width(mask), f.fixedBits, f.bitGroup));
                break;
            case FieldWidget::IdPair:
                static_cast<IdHexTextPair*>(w)->SetValue(bits);
                break;
        }
    }
    UpdatePreview();
    loading_ = false;
    changed_ = false;
}

bool OptionForm::PendingValues(std::vector<std::uint32_t>& values, bool quiet) {
    values.assign(desc_.fields.size(), 0);
    for (std::size_t i = 0; i < desc_.fields.size(); ++i) {
        QWidget* w = widgets_[i];
        const auto& f = desc_.fields[i];
        std::uint32_t mask = FieldMaskOf(f);
        std::uint32_t old = (f.store.Get() & mask) >> Shift(mask);
        values[i] = old;
        if (!Usable(i)) continue;
        std::uint32_t v = old;
        switch (f.widget) {
            case FieldWidget::Choice: {
                int idx = static_cast<QComboBox*>(w)->currentIndex();
                if (idx >= 0) v = ItemValue(f, idx);
                break;
            }
            case FieldWidget::Radio: {
                int idx = w->findChild<QButtonGroup*>()->checkedId();
                if (idx >= 0) v = ItemValue(f, idx);
                break;
            }
            case FieldWidget::Check: {
                bool on = static_cast<QCheckBox*>(w)->isChecked() != f.inverted;
                v = on ? (Width(mask) == 1 || f.mask ? (mask >> Shift(mask)) : 1u) : 0u;
                break;
            }
            case FieldWidget::HexEdit:
            case FieldWidget::DecEdit: {
                bool hex = f.widget == FieldWidget::HexEdit;
                auto* e = static_cast<QLineEdit*>(w);
                // An untouched edit keeps the stored value, whatever it is.
                if (!e->isModified()) break;
                bool ok = true;
                std::uint64_t n = e->text().isEmpty() ? 0 : e->text().toULongLong(&ok, hex ? 16 : 10);
                std::uint32_t max = FieldMax(f);
                if (!ok || n < f.min || n > max) {
                    if (quiet) return false;
                    Ui().ShowMessage(hex ? FormatTemp("%s: the value must lie in 0x%X-0x%X.", f.label, f.min, max)
                                         : FormatTemp("%s: the value must lie in %u-%u.", f.label, f.min, max),
                                     desc_.caption, BoxIcon::Warning);
                    e->setFocus();
                    e->selectAll();
                    return false;
                }
                v = static_cast<std::uint32_t>(n);
                break;
            }
            case FieldWidget::BitString: {
                QString t = static_cast<QLineEdit*>(w)->text().remove(' ');
                int width = Width(mask);
                std::uint32_t n = old & f.fixedBits;
                for (int k = 0; k < t.size() && k < width; ++k) {
                    int b = width - 1 - k;
                    if ((f.fixedBits >> b) & 1u) continue;
                    if (t[k] == '1') n |= 1u << b;
                }
                if (t.size() < width) {
                    if (quiet) return false;
                    Ui().ShowMessage(FormatTemp("%s: every bit must be 0 or 1.", f.label), desc_.caption,
                                     BoxIcon::Warning);
                    w->setFocus();
                    return false;
                }
                v = n;
                break;
            }
            case FieldWidget::IdPair:
                v = static_cast<IdHexTextPair*>(w)->Value();
                break;
        }
        values[i] = v;
    }
    return true;
}

bool OptionForm::StoreFields() {
    // Every value is checked before the first one is stored.
    std::vector<std::uint32_t> values;
    if (!PendingValues(values, false)) return false;
    bool buffer = false;
    for (std::size_t i = 0; i < desc_.fields.size(); ++i) {
        if (!Usable(i)) continue;
        const auto& f = desc_.fields[i];
        std::uint32_t mask = FieldMaskOf(f);
        std::uint32_t all = f.store.Get();
        f.store.Set((all & ~mask) | ((values[i] << Shift(mask)) & mask));
        buffer = buffer || f.store.inBuffer;
    }
    if (desc_.afterStore) desc_.afterStore(*this);
    if (buffer) WriteBackBufferWindow();
    return true;
}

void OptionForm::RunAction(const ActionDesc& a) {
    if (a.onForm) {
        a.onForm(*this);
        return;
    }
    if (a.storeFirst && !StoreFields()) return;
    int r = RunOptRoutine(a.routine);
    if (Svc().HwReset) Svc().HwReset();
    const std::string& line = r == kSuccess ? a.okLog : a.failLog;
    if (!line.empty()) LogLine(line);
    if (Svc().BeepResult) Svc().BeepResult(r);
    if (a.reloadAfter) LoadFields();
}

// --- Registry -------------------------------------------------------------------

void RegisterOptionDialog(const std::string& showName, OptionDialogFactory make) {
    Dialogs()[showName] = std::move(make);
}

void RegisterOptionForm(const std::string& showName, std::function<OptionFormDesc()> describe) {
    RegisterOptionDialog(showName,
                         [describe] { return std::make_unique<OptionForm>(describe(), QApplication::activeWindow()); });
}

void ResetOptionDialogs() { Dialogs().clear(); }

std::string OptionShowName(int algo) {
    if (OpensY3(algo)) return "ShowOptY3Main";
    const ShowRow* row = RowOf(algo);
    return row ? row->name : "";
}

int ShowDevOption(int algo) {
    if (OpensY3(algo)) return ShowOptY3Main();
    const ShowRow* row = RowOf(algo);
    auto it = row ? Dialogs().find(row->name) : Dialogs().end();
    if (it == Dialogs().end() || !it->second) {
        LogLine(NotAvailableText(row ? row->name : "Option"));
        return kNotAvailable;
    }
    std::unique_ptr<QDialog> dialog = it->second();
    if (!dialog) return kNotAvailable;
    ShowPlaced(*dialog, row->placement);
    return kSuccess;
}

// --- The catch-all dialog -------------------------------------------------------

// The P87C51Mx2 group's "EAM BIT" as the dialog names it; no operation reads it.
constexpr auto svP87C51Mx2EAM = svP87C51Mx2Eam;

OptionFormDesc DescribeOptAll() {
    auto algo = [](std::uint32_t a) { return [a] { return CurDev.Algo == a; }; };
    const std::vector<std::string> lockBits{"No Lock Bits", "Lock Bit 1", "Lock Bit 1,2", "Lock Bit 1,2 and 3"};
    const std::vector<std::string> onOff{"Disabled", "Enabled"};
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TOptAll";
    auto field = [](const char* label, Store store, FieldWidget widget, std::vector<std::string> items,
                    const char* group, std::function<bool()> visible) {
        FieldDesc f;
        f.label = label;
        f.store = std::move(store);
        f.widget = widget;
        f.items = std::move(items);
        f.group = group;
        f.visible = std::move(visible);
        return f;
    };
    d.fields.push_back(
        field("Security Mode", Store::Settings(svLockBits149), FieldWidget::Radio, lockBits, "", algo(149)));
    d.fields.push_back(
        field("EAM BIT", Store::Settings(svP87C51Mx2EAM), FieldWidget::Check, {}, "P87C51Mx2", algo(149)));
    d.fields.push_back(
        field("Security Mode", Store::Settings(svLockBits334), FieldWidget::Radio, lockBits, "", algo(334)));
    d.fields.push_back(field("&Write protection", Store::Settings(svUpd78F92xxWrProt), FieldWidget::Choice, onOff,
                             "Security Mode", algo(509)));
    d.fields.push_back(field("&Chip erasure protection", Store::Settings(svUpd78F92xxChipEraProt), FieldWidget::Choice,
                             onOff, "Security Mode", algo(509)));
    d.fields.push_back(field("&Block erasure protection", Store::Settings(svUpd78F92xxBlkEraProt), FieldWidget::Choice,
                             onOff, "Security Mode", algo(509)));
    return d;
}

}  // namespace fennick
