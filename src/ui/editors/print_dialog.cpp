#include "ui/editors/print_dialog.h"

#include <fmt/printf.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

#include "buffer/block_ops.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "ui/editors/hex_entry.h"
#include "ui/lang_captions.h"
#include "ui/selection_hooks.h"
#include "ui/window_bounds.h"

namespace fennick {

std::string PrintDumpPath() { return JoinPath(PerUserFolder(), "print.txt"); }

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

class TFormEditPrint : public QDialog {
public:
    explicit TFormEditPrint(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("FormEditPrint"));
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        SetLangText(this, MsgText(225));
        auto* panel = new QWidget(this);
        auto* pl = new QVBoxLayout(panel);
        auto* form = new QFormLayout;
        start_ = new QLineEdit(panel);
        end_ = new QLineEdit(panel);
        start_->setObjectName(QStringLiteral("EditBufferStart"));
        end_->setObjectName(QStringLiteral("EditBufferEnd"));
        MakeHexEdit(start_, 7);
        MakeHexEdit(end_, 7);
        auto* ls = new QLabel(panel);
        auto* le = new QLabel(panel);
        SetLabelMsg(ls, 227);
        SetLabelMsg(le, 228);
        form->addRow(ls, start_);
        form->addRow(le, end_);
        pl->addLayout(form);
        useDefault_ = new QCheckBox(panel);
        useDefault_->setObjectName(QStringLiteral("CheckBoxUseDefaultEditer"));
        SetCheckBoxMsg(useDefault_, 229);
        pl->addWidget(useDefault_);
        auto* le2 = new QLabel(panel);
        SetLabelMsg(le2, 230);
        pl->addWidget(le2);
        editor_ = new QLineEdit(panel);
        editor_->setObjectName(QStringLiteral("LabeledEditEditerFileName"));
        editor_->setReadOnly(true);
        pl->addWidget(editor_);
        openFolder_ = Btn(panel, pl, "ButtonOpenFolder", 231);
        modes_ = new QGroupBox(QStringLiteral("Print &mode"), panel);
        auto* ml = new QVBoxLayout(modes_);
        for (const char* item : {"Binary", "8 Bit", "16 Bit", "32 Bit"}) {
            auto* r = new QRadioButton(QLatin1String(item), modes_);
            ml->addWidget(r);
            radios_.push_back(r);
        }
        pl->addWidget(modes_);
        auto* send = Btn(panel, pl, "ButtonSendToEditer", 232);
        auto* print = Btn(panel, pl, "ButtonPrint", 233);
        auto* preview = Btn(panel, pl, "ButtonPreview", 234);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), panel);
        cancel->setObjectName(QStringLiteral("ButtonCancel"));
        pl->addWidget(cancel);
        pl->addStretch();
        ApplyLanguageFont(panel);

        text_ = new QPlainTextEdit(this);
        text_->setObjectName(QStringLiteral("RichEdit"));
        text_->setReadOnly(true);
        text_->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        text_->setFont(mono);
        text_->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QString(92, QLatin1Char('0'))) + 30);
        text_->hide();
        auto* h = new QHBoxLayout(this);
        h->addWidget(panel);
        h->addWidget(text_, 1);

        connect(useDefault_, &QCheckBox::toggled, this, [this] { EnableEditorPath(); });
        connect(openFolder_, &QPushButton::clicked, this, &TFormEditPrint::OpenFolder);
        connect(preview, &QPushButton::clicked, this, &TFormEditPrint::Preview);
        connect(print, &QPushButton::clicked, this, &TFormEditPrint::Print);
        connect(send, &QPushButton::clicked, this, &TFormEditPrint::SendToEditor);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

        RestoreWindowPos(this, svPrintTop, svPrintLeft);
        start_->setText(Q(fmt::sprintf("%X", svPrintStart.Get())));
        end_->setText(Q(fmt::sprintf("%X", svPrintEnd.Get())));
        useDefault_->setChecked(svPrintUseDefault.Get() & 1);
        editor_->setText(Q(svPrintEditorPath.Get()));
        EnableEditorPath();
        radios_[std::min<std::size_t>(svPrintMode.Get(), 3)]->setChecked(true);
    }

    int Mode() const {
        for (std::size_t i = 0; i < radios_.size(); ++i)
            if (radios_[i]->isChecked()) return static_cast<int>(i);
        return 1;
    }

    // Writes the dump; false after a message when the file could not be written.
    // The dump is written as it is made: a range of the whole buffer does not
    // have to fit in memory. The file is replaced only once it is complete.
    bool WriteDump() {
        QSaveFile file(Q(PrintDumpPath()));
        const bool ok = file.open(QIODevice::WriteOnly) &&
                        WriteBufDump(Mode(), HexTextValue(start_->text()), HexTextValue(end_->text()), AppTitle,
                                     [&file](std::string_view piece) {
                                         const auto n = static_cast<qint64>(piece.size());
                                         return file.write(piece.data(), n) == n;
                                     }) &&
                        file.commit();
        if (ok) return true;
        QMessageBox::warning(this, QStringLiteral("Error"),
                             QStringLiteral("%1\n%2").arg(Q(PrintDumpPath()), file.errorString()));
        return false;
    }

    void LoadPreview() {
        auto data = ReadWholeFile(PrintDumpPath(), 1u << 30);
        if (!data) return;
        text_->setPlainText(
            QString::fromLatin1(reinterpret_cast<const char*>(data->data()), static_cast<qsizetype>(data->size())));
        text_->show();
    }

    void Preview() {
        if (WriteDump()) LoadPreview();
    }

    void Print() {
        QPrinter printer;
        printer.setDocName(QStringLiteral("print.txt"));
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
        if (!WriteDump()) return;
        LoadPreview();
        text_->print(&printer);
        close();
    }

    void SendToEditor() {
        if (!WriteDump()) return;
        const QString file = Q(PrintDumpPath());
        const QString program = editor_->text();
        bool started = false;
        if (useDefault_->isChecked() || program.isEmpty())
            started = QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        else
            // The editor gets the file as an argument of its own: no shell reads the line.
            started = QProcess::startDetached(program, {file});
        if (!started) {
            QMessageBox::warning(this, QStringLiteral("Error"),
                                 QStringLiteral("%1 could not be opened.").arg(program.isEmpty() ? file : program));
            return;
        }
        close();
    }

    void OpenFolder() {
        const QString filter = Q(fmt::sprintf("%s (*)", MsgText(226)));
        const QString f = QFileDialog::getOpenFileName(this, QString(), editor_->text(), filter);
        if (f.isEmpty()) return;
        editor_->setText(f);
        svPrintEditorPath.Set(f.toStdString());
    }

    void done(int r) override {
        StoreWindowPos(this, svPrintTop, svPrintLeft);
        svPrintStart.Set(HexTextValue(start_->text()));
        svPrintEnd.Set(HexTextValue(end_->text()));
        svPrintUseDefault.Set(
            static_cast<std::uint8_t>((svPrintUseDefault.Get() & ~1u) | (useDefault_->isChecked() ? 1 : 0)));
        svPrintMode.Set(static_cast<std::uint8_t>(Mode()));
        QDialog::done(r);
    }

    QPlainTextEdit* text_;

private:
    static QPushButton* Btn(QWidget* parent, QVBoxLayout* l, const char* name, int msg) {
        auto* b = new QPushButton(parent);
        b->setObjectName(QLatin1String(name));
        SetCheckBoxMsg(b, msg);
        b->setAutoDefault(false);
        l->addWidget(b);
        return b;
    }
    void EnableEditorPath() {
        editor_->setEnabled(!useDefault_->isChecked());
        openFolder_->setEnabled(!useDefault_->isChecked());
    }

    QLineEdit *start_, *end_, *editor_;
    QCheckBox* useDefault_;
    QPushButton* openFolder_;
    QGroupBox* modes_;
    std::vector<QRadioButton*> radios_;
};

}  // namespace

void ShowFormEditPrint(QWidget* parent) {
    TFormEditPrint dialog(parent);
    dialog.exec();
}

}  // namespace fennick
