// Versions of data.json that another program put in place while Quillory
// ran, kept in the backups folder before a save replaces them. Only the
// newest few stay, as with the safety backups, so that a program that
// changes the file again and again can't fill the disk with them. Their
// names tell them from the safety backups, which are counted apart, and from
// the library files set aside at a load, which are never removed.
#pragma once

#include "result/Result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class PrivateFolder;

// How many outside versions the backups folder holds at most.
inline constexpr int outsideVersionsKept = 5;

// "outside-20250307-142530.250.json" for a version kept at that moment (UTC,
// to the millisecond).
QString outsideVersionName(const QDateTime& moment);
bool isOutsideVersionName(const QString& name);

// The names of the outside versions in `folder`, newest first.
QStringList listOutsideVersions(const PrivateFolder& folder);

// Keeps the regular file open as `fd` in the backups folder `backups` as
// an outside version kept at `moment` (or just after the newest there, so
// that names sort by the order of keeping), under a name that nothing there
// bears yet and that is always counted, after removing the oldest ones so
// that at most outsideVersionsKept remain with it. A copy, written whole or
// not at all; where there is no room for one (a full disk), the file itself
// under a second name, which takes none. Answers the name, or why neither
// could be made.
Result<QString, QString> keepOutsideVersion(const PrivateFolder& backups, int fd,
                                            const QDateTime& moment);
