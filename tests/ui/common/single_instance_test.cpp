// One window per data folder and user: the second claim is refused and the first hears "5120".
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "ui/common/single_instance.h"

namespace qorvex::ui {
namespace {

TEST(SingleInstance, SecondClaimForTheSameFolderHandsOver) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.file("data"));
    SingleInstance first(QStringLiteral("qorvex-test"), folder);
    ASSERT_TRUE(first.claim());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    // The same folder written another way is the same folder.
    SingleInstance second(QStringLiteral("qorvex-test"), folder + QStringLiteral("/./"));
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(raised.wait(5000));

    SingleInstance other_folder(QStringLiteral("qorvex-test"),
                                QString::fromStdString(dir.file("other")));
    EXPECT_TRUE(other_folder.claim());
    SingleInstance other_program(QStringLiteral("orbel-test"), folder);
    EXPECT_TRUE(other_program.claim());
}

TEST(SingleInstance, SocketFileLeftByACrashedInstanceIsTakenOver) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.file("data"));
    SingleInstance next(QStringLiteral("qorvex-test"), folder);
    // What a killed process leaves: the socket's name taken by a file nobody listens on.
    QFile stale(QDir::temp().filePath(next.server_name()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_TRUE(next.claim());
    SingleInstance after(QStringLiteral("qorvex-test"), folder);
    EXPECT_FALSE(after.claim());
}

} // namespace
} // namespace qorvex::ui
