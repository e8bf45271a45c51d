// The archive file in which the whole library travels: backups, safety
// backups and the starter library. One JSON document, an envelope naming the
// format and its version around the library's JSON form; a bare library (the
// library file's own form) is read too.
#pragma once

#include "library/AppData.h"
#include "library/ImportError.h"
#include "result/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

inline const QString currentArchiveFormat = QStringLiteral("com.brindlework.quillory.library");
// Read, never written.
inline const QStringList acceptedEarlierArchiveFormats{
    QStringLiteral("com.brindlework.tessary.library")};
inline constexpr qint64 currentArchiveSchemaVersion = 1;
inline const QString archiveFileExtension = QStringLiteral("quillory");
inline const QString earlierArchiveFileExtension = QStringLiteral("tessary");

struct ArchiveEnvelope {
    QString format;
    qint64 schemaVersion = currentArchiveSchemaVersion;
    QString appVersion; // informational
    QDateTime exportedAt;
    AppData data;

    bool operator==(const ArchiveEnvelope&) const = default;
};

// Writes envelopes in the archive layout: pretty-printed, keys sorted, "/"
// escaped, dates as ISO 8601 texts in UTC with whole seconds.
class ArchiveEncoder {
public:
    QByteArray encode(const ArchiveEnvelope& envelope) const;
};

// A new encoder for each write.
ArchiveEncoder makeArchiveEncoder();

// The archive of `library` (its schemaVersion written as 1) in the current format.
QByteArray encodeLibraryArchive(const AppData& library, const QString& appVersion,
                                const QDateTime& exportedAt);

// The library of an archive or bare library file, already normalised as
// imports are; or why it can't be read.
Result<AppData, ImportError> decodeLibraryArchive(const QByteArray& bytes);

// The library file's step for schema versions below the current one. No such
// migration exists, so it always gives nothing and the bytes are read as they are.
std::optional<QByteArray> migrateLibraryJSON(const QByteArray& bytes, qint64 version);
