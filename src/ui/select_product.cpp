#include "ui/select_product.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWindow>

#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "ui/device_startup.h"
#include "ui/window_links.h"

namespace fennick {
namespace {

constexpr int kLogicAtConnection = 47;
constexpr int kConnectFromMenu = 1;
constexpr int kOptionApply = 2;

void StorePort(int model) {
    SvField<std::uint8_t>{ModelBlockOffset(model) + kModelBlockPortIdx}.Set(static_cast<std::uint8_t>(LptPortIdx));
    SvField<std::uint16_t>{ModelBlockOffset(model) + kModelBlockPortBase}.Set(LptBase);
}

void RestorePort(int model) {
    LptPortIdx = SvField<std::uint8_t>{ModelBlockOffset(model) + kModelBlockPortIdx}.Get();
    LptBase = SvField<std::uint16_t>{ModelBlockOffset(model) + kModelBlockPortBase}.Get();
}

}  // namespace

TFormSelectProduct::TFormSelectProduct(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSelectProduct"));
    setWindowTitle(QString::fromStdString(MsgText(301)));
    auto* layout = new QVBoxLayout(this);
    GbSelProd = new QGroupBox(QString::fromStdString(MsgText(302)), this);
    GbSelProd->setObjectName(QStringLiteral("GbSelProd"));
    auto* box = new QVBoxLayout(GbSelProd);
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < kProductChoices.size(); ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(kProductChoices[i].caption), GbSelProd);
        b->setObjectName(QString::fromUtf8(kProductChoices[i].name));
        group->addButton(b);
        box->addWidget(b);
        buttons_[i] = b;
        if (kProductChoices[i].model == HwModel) b->setChecked(true);
    }
    layout->addWidget(GbSelProd);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    BitBtnOk = buttons->button(QDialogButtonBox::Ok);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnCancel = buttons->button(QDialogButtonBox::Cancel);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TFormSelectProduct::setVisible(bool visible) {
    if (visible && !isVisible()) {
        if (CfgLoaded == 0) {
            // First run: a model must be confirmed; the main one is proposed.
            HwModel = kDefaultProduct;
            buttons_[0]->setChecked(true);
            BitBtnCancel->setVisible(false);
        }
        // Sized before it is placed, so that it is centred on its owner; wide
        // enough for the title bar to show the whole caption beside its buttons.
        constexpr int kTitleBarButtons = 150;
        setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarButtons);
        adjustSize();
    }
    QDialog::setVisible(visible);
}

int TFormSelectProduct::ChosenModel() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return kProductChoices[i].model;
    return kDefaultProduct;
}

void ApplyProduct(int model) {
    auto& s = Svc();
    DemoMode = 0;
    StorePort(HwModel);
    SaveCfgDevice(CfgDeviceArea(HwModel));
    HwModel = model;
    if (Links().SimulateModel) Links().SimulateModel();
    if (s.BindHwFunc) s.BindHwFunc();
    SetMainCaption();
    RestorePort(model);
    CurDev.DownNo = kLogicAtConnection;
    if (s.UsbForgetEnumeration) s.UsbForgetEnumeration();
    HwConnected = s.ConnectProgrammer ? s.ConnectProgrammer(kConnectFromMenu) : -1;
    if (s.UsbClose) s.UsbClose();
    SaveWindowState();
    LoadCfgDevice(CfgDeviceArea(model));
    StartUpDevice();
    if (s.InitDevOption) s.InitDevOption(kOptionApply);
}

bool ShowSelectProduct(QWidget* owner) {
    // On a first run the choice follows the main window's show at once; the
    // window manager places that window first, so that the dialog is centred
    // on where it ends up.
    constexpr int kPlacementWaitMs = 1000;
    if (QWindow* window = owner ? owner->windowHandle() : nullptr) {
        QElapsedTimer waited;
        waited.start();
        while (!window->isExposed() && waited.elapsed() < kPlacementWaitMs)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    TFormSelectProduct dialog(owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    ApplyProduct(dialog.ChosenModel());
    return true;
}

}  // namespace fennick
