#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <memory>

#include "support/temp_dir.h"

namespace fennick {
namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

bool WaitFor(const bool& flag) {
    QDeadlineTimer deadline(3000);
    while (!flag && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return flag;
}

TEST(InstanceLock, SecondStartAsksTheFirstToComeForward) {
    App();
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    InstanceLock first(QStringLiteral("Fennick"), folder);
    bool raised = false;
    first.onRaiseRequest = [&] { raised = true; };
    ASSERT_TRUE(first.Acquire());

    InstanceLock second(QStringLiteral("Fennick"), folder);
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(second.Held());
    EXPECT_TRUE(WaitFor(raised));

    // Only the same user may open the socket.
    QFileInfo socket(first.ServerName());
    ASSERT_TRUE(socket.exists());
    EXPECT_FALSE(socket.permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));

    // Another product name is another instance; a released lock can be taken.
    InstanceLock other(QStringLiteral("Other"), folder);
    EXPECT_TRUE(other.Acquire());
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

}  // namespace
}  // namespace fennick
