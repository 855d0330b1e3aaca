#include "ui/qt_translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTranslator>
#include <memory>

#include "core/log.h"
#include "core/messages.h"

namespace fennick {
namespace {

// Qt's source texts of the standard buttons (the context "QPlatformTheme").
struct StandardText {
    QDialogButtonBox::StandardButton button;
    const char* english;
};
constexpr StandardText kStandardTexts[] = {
    {QDialogButtonBox::Ok, "OK"},
    {QDialogButtonBox::Save, "Save"},
    {QDialogButtonBox::SaveAll, "Save All"},
    {QDialogButtonBox::Open, "Open"},
    {QDialogButtonBox::Yes, "&Yes"},
    {QDialogButtonBox::YesToAll, "Yes to &All"},
    {QDialogButtonBox::No, "&No"},
    {QDialogButtonBox::NoToAll, "N&o to All"},
    {QDialogButtonBox::Abort, "Abort"},
    {QDialogButtonBox::Retry, "Retry"},
    {QDialogButtonBox::Ignore, "Ignore"},
    {QDialogButtonBox::Close, "Close"},
    {QDialogButtonBox::Cancel, "Cancel"},
    {QDialogButtonBox::Discard, "Discard"},
    {QDialogButtonBox::Help, "Help"},
    {QDialogButtonBox::Apply, "Apply"},
    {QDialogButtonBox::Reset, "Reset"},
    {QDialogButtonBox::RestoreDefaults, "Restore Defaults"},
};

// Dialogs that Qt draws itself speak the language, as the system's own
// dialogs do; every other window is one of the program's forms.
bool IsQtOwnDialog(const QWidget* w) {
    return qobject_cast<const QMessageBox*>(w) || qobject_cast<const QFileDialog*>(w) ||
           qobject_cast<const QInputDialog*>(w) || qobject_cast<const QProgressDialog*>(w) ||
           qobject_cast<const QColorDialog*>(w) || qobject_cast<const QFontDialog*>(w) || w->inherits("QPrintDialog") ||
           w->inherits("QPageSetupDialog") || w->inherits("QPrintPreviewDialog");
}

// Gives a form's standard buttons back the English caption where Qt put its
// translation; a caption that the form set itself is left alone.
void KeepFormCaptions(QDialogButtonBox* box) {
    if (IsQtOwnDialog(box->window())) return;
    for (QAbstractButton* b : box->buttons()) {
        const QDialogButtonBox::StandardButton which = box->standardButton(b);
        for (const StandardText& t : kStandardTexts) {
            if (t.button != which) continue;
            const QString english = QString::fromLatin1(t.english);
            if (b->text() == QCoreApplication::translate("QPlatformTheme", t.english) && b->text() != english)
                b->setText(english);
        }
    }
}

class FormCaptionKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QDialogButtonBox*>(watched)) KeepFormCaptions(box);
        return false;
    }
};

const char* LocaleName(int langNo) {
    switch (langNo) {
        case 1:
            return "ko";
        case 2:
            return "ja";
        default:
            return nullptr;
    }
}

}  // namespace

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool LoadQtTranslations() {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    // Both belong to the application and go with it.
    static QPointer<QTranslator> installed;
    static QPointer<FormCaptionKeeper> keeper;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const char* locale = LocaleName(GetLangNo());
    if (!locale) return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QString::fromLatin1(locale)), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QtTranslationsFolder())) {
        TraceLine(FormatTemp("Qt's translation qtbase_%s is not in %s", locale, QtTranslationsFolder().toStdString()));
        return false;
    }
    translator->setParent(app);
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
    if (!keeper) {
        keeper = new FormCaptionKeeper(app);
        app->installEventFilter(keeper);
    }
    return true;
}

}  // namespace fennick
