#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace testenv {

QString root()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-test-XXXXXX"));
    return dir.path();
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
