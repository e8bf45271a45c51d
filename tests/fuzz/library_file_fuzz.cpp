// The library file's reader (strict outside snippets, lenient inside) and
// archive import on arbitrary bytes. Beyond not crashing: a library file that
// reads must read back the same, with nothing dropped, after its own save,
// which must be the bytes its JSON tree gives, and an imported archive must
// import again after being exported.
#include "FuzzInput.h"

#include "library/JsonWriter.h"
#include "library/LibraryArchive.h"
#include "library/LibraryJson.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const auto decoded = LibraryJson::decodeAppData(bytes);
    if (decoded) {
        const QByteArray written = LibraryJson::encodeDataFile(*decoded.value);
        FUZZ_CHECK(written ==
                   JsonWriter::write(
                       LibraryJson::encode(*decoded.value,
                                           LibraryJson::DateEncoding::secondsSinceReferenceDate),
                       JsonWriter::compact()));
        const auto saved = LibraryJson::decodeAppData(written);
        FUZZ_CHECK(saved);
        FUZZ_CHECK(saved.dropped.empty());
        FUZZ_CHECK(*saved.value == *decoded.value);
    }

    const auto imported = decodeLibraryArchive(bytes);
    if (imported) {
        const QByteArray archive = encodeLibraryArchive(*imported, QStringLiteral("1.0"),
                                                        QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        FUZZ_CHECK(decodeLibraryArchive(archive).has_value());
    }
    return 0;
}
