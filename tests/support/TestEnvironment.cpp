#include "TestEnvironment.h"

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QTemporaryDir>

namespace testenv {

QString root()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-test-XXXXXX"));
    return dir.path();
}

void resetSharedServices()
{
    Preferences::setShared(std::make_shared<MemoryPreferences>());
    Clipboard::setShared(std::make_shared<MemoryClipboard>());
    Clock::setShared(std::make_shared<SystemClock>());
}

} // namespace testenv
