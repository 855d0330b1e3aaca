// Waiting for a window manager's frame: under one, a shown window is framed a
// little after it is exposed, and a test of remembered positions has to see
// the window as the user does. Without one (the offscreen platform) there is
// no frame to wait for.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

namespace fennick::test {

inline void WaitForWindowFrame(QWidget* window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    (void)QTest::qWaitFor([window] { return window->frameGeometry() != window->geometry(); }, 2000);
}

}  // namespace fennick::test
