// Why a safety backup could not be written.
#pragma once

#include <QString>

struct SnapshotError {
    enum class Kind {
        serializationFailed, // the library could not be encoded
        writeFailed,         // the folder or the file could not be written
    };

    Kind kind = Kind::writeFailed;
    // The underlying error's description.
    QString reason;

    static SnapshotError serializationFailed(QString reason)
    {
        return {Kind::serializationFailed, std::move(reason)};
    }
    static SnapshotError writeFailed(QString reason)
    {
        return {Kind::writeFailed, std::move(reason)};
    }

    bool operator==(const SnapshotError&) const = default;
};
