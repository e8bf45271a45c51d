#include "library/LibraryFileVersion.h"

#include "library/AppData.h"
#include "library/LibraryFileEncoder.h"

#include <QHashFunctions>
#include <QRandomGenerator>

namespace {

// Seeded afresh for each run: the hashes are only ever compared within it,
// and no file can be made to match a version it doesn't hold.
size_t hashOf(const QByteArray& bytes)
{
    static const size_t seed = size_t(QRandomGenerator::system()->generate64());
    return qHashBits(bytes.constData(), size_t(bytes.size()), seed);
}

} // namespace

LibraryFileVersion LibraryFileVersion::read(const FileIdentity& file, const QByteArray& bytes)
{
    LibraryFileVersion version;
    version.file_ = file;
    version.hash_ = hashOf(bytes);
    return version;
}

LibraryFileVersion LibraryFileVersion::written(const FileIdentity& file, const AppData& library)
{
    LibraryFileVersion version;
    version.file_ = file;
    version.library_ = std::make_shared<const AppData>(library);
    return version;
}

bool LibraryFileVersion::holds(const QByteArray& bytes) const
{
    if (bytes.size() != file_.size)
        return false;
    if (library_)
        return LibraryFileEncoder::encodeWhole(*library_) == bytes;
    return hashOf(bytes) == hash_;
}
