// The folder that holds the library: data.json, the safety backups, the
// preview cache and the instance lock. Made once by the composition root,
// checked private, and handed down to whatever reads or writes there.
#pragma once

#include "platform/PrivateFolder.h"
#include "result/Result.h"

#include <QString>

class DataFolder {
public:
    static inline const QString dataFileName = QStringLiteral("data.json");
    static inline const QString backupsName = QStringLiteral("Backups");

    // "Quillory" in `parent` (the user's data folder), made when missing.
    // The folders of the earlier names are the migration's alone.
    static Result<DataFolder, QString> open(const QString& parent);
    // The folder at `path`, made when missing. Refused, as a folder that is
    // not private is, when its data.json is a symbolic link: a save replaces
    // data.json, which would cut the link and leave its target behind.
    static Result<DataFolder, QString> at(const QString& path);

    const PrivateFolder& folder() const { return folder_; }
    const QString& path() const { return folder_.path(); }
    // data.json
    QString dataFile() const;
    // "Backups": safety backups and library files set aside.
    QString backups() const;
    // The backups folder, made when missing and checked private.
    Result<PrivateFolder, QString> backupsFolder() const;
    // "DisplayCache": rendered card previews.
    QString displayCache() const;

    // Removes what writes cut short by a crash left behind: the temporary
    // copies of data.json, of safety backups and of outside versions. Only
    // while this process holds the library, so that no other instance's
    // write is under way.
    void removeStaleTemporaries() const;

private:
    explicit DataFolder(PrivateFolder folder) : folder_(std::move(folder)) {}

    PrivateFolder folder_;
};
