#include "TestEnvironment.h"

#include "platform/KeptFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <sys/vfs.h>

namespace testenv {

QString root()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-test-XXXXXX"));
    return dir.path();
}

QString leaseRoot()
{
    static const QString base = [] {
        for (const QString& candidate : {QDir::tempPath(), QStringLiteral("/dev/shm")}) {
            struct statfs info {};
            if (::statfs(QFile::encodeName(candidate).constData(), &info) == 0 &&
                KeptFile::seesEveryWriter(quint32(info.f_type)))
                return candidate;
        }
        return QString();
    }();
    if (base.isEmpty())
        return root();
    static QTemporaryDir dir(base + QStringLiteral("/quillory-lease-test-XXXXXX"));
    return dir.isValid() ? dir.path() : root();
}

int deadline(int msecs)
{
    static const double scale = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("QUILLORY_TEST_TIME_SCALE").toDouble(&ok);
        return ok && value > 0 ? value : 1.0;
    }();
    return static_cast<int>(std::lround(msecs * scale));
}

bool handlePostedEvents()
{
    // Shared: the marker may run after a failed wait has returned.
    const auto handled = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handled] { *handled = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *handled; }, deadline(5000));
}

int runTests(int argc, char** argv, testing::Environment* environment)
{
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = root() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv(name, dir.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (environment)
        ::testing::AddGlobalTestEnvironment(environment);
    return RUN_ALL_TESTS();
}

} // namespace testenv
