// The editors' tests: a device buffer on a fresh swap file, a recording
// frontend, and key, click and modal-dialog helpers for the real widgets.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_record.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick::test {

inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Types the characters of the text one key at a time.
inline void Type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        Key(w, key, Qt::NoModifier, QString(c));
    }
}

inline void Click(QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Runs f on the next modal window once it is shown (the caller then opens it).
inline void WhenModal(std::function<void(QWidget*)> f) {
    auto* timer = new QTimer;
    auto start = std::make_shared<QElapsedTimer>();
    start->start();
    QObject::connect(timer, &QTimer::timeout, [timer, f, start] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && start->elapsed() < 3000) return;
        timer->stop();
        timer->deleteLater();
        if (modal) f(modal);
    });
    timer->start(10);
}

// Closes the next message box and keeps its text.
inline void CatchBox(QString* text) {
    WhenModal([text](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            *text = box->text();
            box->accept();
        }
    });
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        SvRecord.Clear();
        CurDev.DataWidth = 8;
    }
    void TearDown() override {
        FreeBuffers();
        ResetServices();
        ResetCurrentDevice();
        ResetProgramState();
        SvRecord.Clear();
    }

    TempDir dir;
    RecordingFrontend ui;
};

}  // namespace fennick::test
