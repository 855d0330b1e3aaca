// The auto options: which steps the Auto operation runs for the current
// device, kept in the auto-step word of the programmer model.
#pragma once

#include <QDialog>
#include <cstdint>

#include "core/program_state.h"
#include "core/sv_record.h"

class QCheckBox;

namespace fennick {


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
