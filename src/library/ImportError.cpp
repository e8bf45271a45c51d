// The user-facing texts of archive read failures.
#include "library/ImportError.h"

// The versions are set after construction because the constructor takes only a kind; for the other
// kinds both stay 0.
ImportError ImportError::newerVersion(qint64 found, qint64 supported)
{
    ImportError e(fileFromNewerVersion);
    e.found_ = found;
    e.supported_ = supported;
    return e;
}

ImportError ImportError::corrupt(const QString& reason)
{
    ImportError e(corruptData);
    e.reason_ = reason;
    return e;
}

ImportError ImportError::invalidJSON()
{
    return ImportError(notValidJSON);
}

ImportError ImportError::unrecognized()
{
    return ImportError(unrecognizedFormat);
}

// The text depends on the kind, and details appear only for the two kinds that carry them: found 3
// and supported 1 read "(format 3; this app supports 1)".
QString ImportError::userMessage() const
{
    switch (kind_) {
    case fileFromNewerVersion:
        return QStringLiteral("This backup was made by a newer version of Quillory ") +
               QStringLiteral("(format ") + QString::number(found_) +
               QStringLiteral("; this app supports ") + QString::number(supported_) +
               QStringLiteral("). ") + QStringLiteral("Please update Quillory and try again.");
    case corruptData:
        return QStringLiteral("The library data is corrupt and couldn't be read. (") + reason_ +
               QStringLiteral(")");
    case notValidJSON:
        return QStringLiteral("This file isn't valid JSON and can't be imported.");
    case unrecognizedFormat:
        return QStringLiteral("This file isn't a Quillory library export.");
    }
    // The switch covers the four kinds without a default, so this is reached only if kind_ holds a
    // value outside the enum.
    return {};
}
