#include "options/panels/hint_pause.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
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
    int hidePause = 0;

    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::ToolTip) return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) return false;
        const QPoint at = static_cast<QHelpEvent*>(ev)->globalPos();
        if (passing_) return ShowOwn(w, at);
        const int rest = pause - StyleDelay();
        if (rest <= 0) return ShowOwn(w, at);
        target_ = w;
        at_ = at;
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
    // With a hide pause the hint is shown here, for that long; without one
    // the widget shows its own.
    bool ShowOwn(QWidget* w, QPoint at) const {
        if (hidePause <= 0) return false;
        const QString text = w->toolTip();
        if (text.isEmpty()) return false;
        QToolTip::showText(at, text, w, {}, hidePause);
        return true;
    }
    QTimer timer_;
    QPointer<QWidget> target_;
    QPoint at_;
    bool passing_ = false;
};

QPointer<HintDelay> delay;

HintDelay& Delay() {
    if (!delay) {
        delay = new HintDelay;
        delay->pause = StyleDelay();
        delay->setParent(qApp);  // goes with the application
    }
    return *delay;
}

}  // namespace

int HintPause() { return delay ? delay->pause : StyleDelay(); }

void SetHintPause(int ms) { Delay().pause = std::max(ms, 0); }

int HintHidePause() { return delay ? delay->hidePause : 0; }

void SetHintHidePause(int ms) { Delay().hidePause = std::max(ms, 0); }

}  // namespace fennick
