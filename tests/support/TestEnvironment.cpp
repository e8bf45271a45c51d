#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

namespace testenv {

QString root()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-test-XXXXXX"));
    return dir.path();
}

} // namespace testenv
