#include "options/panels/hint_pause.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace fennick {
namespace {

int StyleDelay() { return QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay); }

// Qt asks a widget for its hint once the pointer has rested for the style's
// delay. The filter holds that request back for the rest of the pause and
// passes it on only when the pointer is still where it rested.
class HintDelay : public QObject {
public:
    HintDelay() {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &HintDelay::Show);
        qApp->installEventFilter(this);
    }
    int pause = 0;

    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::ToolTip || passing_) return false;
        auto* w = qobject_cast<QWidget*>(obj);
        const int rest = pause - StyleDelay();
        if (!w || rest <= 0) return false;
        target_ = w;
        at_ = static_cast<QHelpEvent*>(ev)->globalPos();
        timer_.start(rest);
        return true;
    }

private:
    void Show() {
        if (!target_ || QCursor::pos() != at_ || QApplication::widgetAt(at_) != target_) return;
        QHelpEvent ev(QEvent::ToolTip, target_->mapFromGlobal(at_), at_);
        passing_ = true;
        QApplication::sendEvent(target_, &ev);
        passing_ = false;
    }
    QTimer timer_;
    QPointer<QWidget> target_;
    QPoint at_;
    bool passing_ = false;
};

QPointer<HintDelay> delay;

}  // namespace

int HintPause() { return delay ? delay->pause : StyleDelay(); }

void SetHintPause(int ms) {
    if (!delay) {
        delay = new HintDelay;
        delay->setParent(qApp);  // goes with the application
    }
    delay->pause = std::max(ms, 0);
}

}  // namespace fennick
