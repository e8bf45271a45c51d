#include "platform/SingleInstance.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(SingleInstanceTest, SecondStartHandsItsArgumentsToTheFirst)
{
    SingleInstance first(QStringLiteral("single-instance-test.sock"));
    ASSERT_TRUE(first.claimOrForward({}));
    EXPECT_EQ(QFileInfo(first.socketPath()).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup |
                   QFileDevice::WriteGroup),
              QFileDevice::Permissions{});
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    SingleInstance second(QStringLiteral("single-instance-test.sock"));
    EXPECT_FALSE(second.claimOrForward({QStringLiteral("/tmp/My Library.quillory")}));
    ASSERT_TRUE(received.wait(testenv::deadline(2000)));
    EXPECT_EQ(received.at(0).at(0).toStringList(),
              QStringList{QStringLiteral("/tmp/My Library.quillory")});
}

TEST(SingleInstanceTest, StaleSocketFileIsReplaced)
{
    const QString name = QStringLiteral("stale-test.sock");
    {
        SingleInstance crashed(name);
        ASSERT_TRUE(crashed.claimOrForward({}));
    }
    // The server closed with its object; a leftover file must not block the next start.
    SingleInstance next(name);
    EXPECT_TRUE(next.claimOrForward({}));
}
