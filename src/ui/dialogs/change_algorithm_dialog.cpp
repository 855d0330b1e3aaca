#include "ui/dialogs/change_algorithm_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/services.h"
#include "ui/dialogs/dialog_fields.h"
#include "ui/editors/hex_entry.h"
#include "ui/lang_captions.h"

namespace fennick {

const ChgAlgoLimit ChgAlgoLimits[11] = {
    {"Vccp", 120, 700},          {"Vpp", 120, 2500},        {"Read Vcc", 20, 70},           {"Verify Vcc Low", 20, 70},
    {"Verify Vcc High", 20, 70}, {"Pulse Width", 1, 65535}, {"Over Pulse Width", 0, 65535}, {"Over Pulse Mul", 0, 1},
    {"Retry", 1, 100},           {"Page", 1, 65535},        {"Algorithm", 0, 10},
};

// Parameter codes by group; 99 ends a row.
const int ChgAlgoGroups[kChgAlgoGroupCount][kChgAlgoParams] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 99}, {0, 2, 3, 4, 9, 99}, {0, 1, 2, 3, 4, 99},    {0, 1, 2, 3, 4, 8, 99},
    {0, 2, 3, 4, 5, 9, 99},          {0, 2, 3, 4, 5, 99}, {0, 1, 2, 3, 4, 5, 99}, {0, 1, 2, 3, 4, 8, 99},
    {0, 1, 2, 3, 4, 5, 8, 99},       {0, 2, 3, 4, 99},    {0, 1, 2, 3, 4, 9, 99}, {0, 1, 2, 3, 4, 5, 6, 99},
    {0, 1, 2, 3, 4, 5, 9, 99},
};

namespace {

enum Code { kVccp, kVpp, kReadVcc, kReadVccLow, kReadVccHigh, kPulse, kOverPulse, kPulseMul, kRetry, kPage };

struct ParamRow {
    const char* label;
    const char* name;
    int maxChars;
    const char* unit;  // nullptr: no unit label
    bool volt;         // entered as volts
    bool tenths;       // stored in 100 mV (the read voltages)
    std::int32_t PgStruct::*field;
};
const ParamRow kRows[kChgAlgoParams] = {
    {"Vccp", "EditVccp", 5, "v", true, false, &PgStruct::Vccp},
    {"Vpp", "EditVpp", 5, "v", true, false, &PgStruct::Vpp},
    {"Read Vcc", "EditReadVcc", 5, "v", true, true, &PgStruct::VccN},
    {"Read Vcc Low", "EditReadVccLow", 5, "v", true, true, &PgStruct::VccL},
    {"Read Vcc High", "EditReadVccHigh", 5, "v", true, true, &PgStruct::VccH},
    {"Pulse Width", "EditPulseWidth", 5, "us", false, false, &PgStruct::Tpwp},
    {"Over Pulse Width", "EditOverPulseWidth", 5, "us", false, false, &PgStruct::Topwp},
    {"Pulse Mul", "EditPulseMul", 2, nullptr, false, false, &PgStruct::Topwpm},
    {"Retry", "EditRetry", 3, nullptr, false, false, &PgStruct::Retry},
    {"Page", "EditPage", 5, nullptr, false, false, &PgStruct::Page},
};

std::string LimitText(int code) {
    const ChgAlgoLimit& l = ChgAlgoLimits[code];
    if (kRows[code].volt) {
        const std::uint32_t scale = kRows[code].tenths ? 10 : 1;
        return FormatTemp("%s must lie between %s and %s V.", l.name, FmtVolt(l.min * scale), FmtVolt(l.max * scale));
    }
    return FormatTemp("%s must lie between %u and %u.", l.name, l.min, l.max);
}

}  // namespace

std::string FmtVolt(std::uint32_t value) {
    if (value == 0) return "None";
    return FormatTemp("%u.%02u", value / 100, value % 100);
}

std::uint32_t ParseVolt(const std::string& text) {
    const auto point = text.find('.');
    std::uint32_t volts = 0;
    for (char c : text.substr(0, point))
        if (c >= '0' && c <= '9') volts = volts * 10 + static_cast<std::uint32_t>(c - '0');
    std::uint32_t value = volts * 100;
    if (point == std::string::npos) return value;
    // One digit after the point gives tenths, two hundredths; more are cut.
    std::uint32_t scale = 10;
    for (std::size_t i = point + 1; i < text.size() && scale > 0; ++i, scale /= 10) {
        if (text[i] < '0' || text[i] > '9') break;
        value += static_cast<std::uint32_t>(text[i] - '0') * scale;
    }
    return value;
}

TChangeAlgorithm1::TChangeAlgorithm1(int group, QWidget* parent) : QDialog(parent) {
    setObjectName("ChangeAlgorithm1");
    SetLangText(this, "Change Algorithm");
    auto* v = new QVBoxLayout(this);
    auto* box = new QGroupBox(this);
    box->setObjectName("GroupBox1");
    SetLangText(box, " Items ");
    auto* grid = new QGridLayout(box);
    rowOf_.fill(-1);
    for (int c = 0; c < kChgAlgoParams; ++c) {
        labels_[c] = new QLabel(box);
        SetLangText(labels_[c], kRows[c].label);
        edits_[c] = new QLineEdit(box);
        edits_[c]->setObjectName(kRows[c].name);
        if (kRows[c].volt)
            MakeVoltEdit(edits_[c], kRows[c].maxChars);
        else
            MakeDecEdit(edits_[c], kRows[c].maxChars);
        edits_[c]->setFixedWidth(edits_[c]->fontMetrics().horizontalAdvance(QString(7, '0')));
        labels_[c]->setBuddy(edits_[c]);
        if (kRows[c].unit) {
            units_[c] = new QLabel(box);
            SetLangText(units_[c], kRows[c].unit);
        }
        labels_[c]->hide();
        edits_[c]->hide();
        if (units_[c]) units_[c]->hide();
        connect(edits_[c], &QLineEdit::editingFinished, this, [this] {
            SyncEdits(1);
            SyncEdits(0);
        });
    }
    // The group's codes, stacked in row order.
    if (group >= 0 && group < kChgAlgoGroupCount) {
        for (int i = 0; i < kChgAlgoParams; ++i) {
            const int c = ChgAlgoGroups[group][i];
            if (c == kChgAlgoNoGroup) break;
            if (c < 0 || c >= kChgAlgoParams) continue;
            rowOf_[c] = i;
            grid->addWidget(labels_[c], i, 0);
            grid->addWidget(edits_[c], i, 1);
            labels_[c]->show();
            edits_[c]->show();
            if (units_[c]) {
                grid->addWidget(units_[c], i, 2);
                units_[c]->show();
            }
        }
    }
    v->addWidget(box);
    auto* close = new QPushButton(this);
    close->setObjectName("BitBtn1");
    SetLangText(close, "&Close");
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(close, 0, Qt::AlignRight);
    SyncEdits(0);
}

void TChangeAlgorithm1::SyncEdits(int mode) {
    for (int c = 0; c < kChgAlgoParams; ++c) {
        const ParamRow& row = kRows[c];
        std::int32_t& field = pg.*row.field;
        if (mode == 0) {
            const auto v = static_cast<std::uint32_t>(field);
            shown_[c] = QString::fromStdString(row.volt ? FmtVolt(row.tenths ? v * 10 : v) : std::to_string(v));
            edits_[c]->setText(shown_[c]);
            continue;
        }
        const QString text = edits_[c]->text();
        if (text == shown_[c]) continue;  // untouched: the stored value stays
        std::uint64_t value = row.volt ? ParseVolt(text.toStdString()) : DecTextValue(text);
        if (row.tenths) value /= 10;
        const ChgAlgoLimit& limit = ChgAlgoLimits[c];
        if (value < limit.min || value > limit.max) {
            // Refused: the old value is shown again and no supply sees the typed one.
            WarnRefused(LimitText(c));
            continue;
        }
        field = static_cast<std::int32_t>(value);
    }
}

void ShowChangeAlgorithm() {
    if (!Svc().AlgoGroup) {
        LogPrintf("-%s", NotAvailableText("Change algorithm"));
        return;
    }
    TChangeAlgorithm1 dialog(Svc().AlgoGroup(), QApplication::activeWindow());
    dialog.exec();
}

}  // namespace fennick
