// A version of data.json as this run read or wrote it last: the file's
// identity then, and what it held. Another program that touches the file,
// changes its mode or gives it another name moves its identity on but leaves
// its bytes as they were: only a file with other bytes is a version this run
// didn't see, and only that is kept before a save replaces it.
#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>

#include <memory>

struct AppData;

class LibraryFileVersion {
public:
    // The version read: its bytes are hashed at once, as they are at hand.
    static LibraryFileVersion read(const FileIdentity& file, const QByteArray& bytes);
    // The version written with the encoding of `library`, which is only made
    // again when asked about the bytes: an ordinary save, which finds the
    // file as it left it, never pays for it.
    static LibraryFileVersion written(const FileIdentity& file, const AppData& library);

    const FileIdentity& file() const { return file_; }
    // Whether `bytes` are the bytes of this version.
    bool holds(const QByteArray& bytes) const;

private:
    FileIdentity file_;
    // The hash of the bytes read, or the library whose encoding was written.
    size_t hash_ = 0;
    std::shared_ptr<const AppData> library_;
};
