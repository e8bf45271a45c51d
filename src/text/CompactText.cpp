// The two forms of a CompactText, and reading UTF-8 straight into the narrow
// one.
#include "text/CompactText.h"

#include "text/TextUtil.h"

#include <QVarLengthArray>

#include <cstring>

namespace {

// Both constructors check that the text is Latin-1 first, since toLatin1 loses characters from
// U+0100 up.
QByteArray narrowed(QStringView text)
{
    return text.toLatin1();
}

bool isAscii(const char* data, qsizetype size)
{
    // Eight bytes at a time: the compiler turns the loop into vector code.
    std::uint64_t high = 0;
    // Shared by both loops, so the second takes up the last `size % 8` bytes; for 13 bytes it
    // starts at 8.
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        high |= word;
    }
    for (; i < size; ++i)
        high |= static_cast<unsigned char>(data[i]);
    // A byte of 0x80 or more leaves its top bit set in `high`, in whichever of the eight lanes it
    // fell.
    return (high & 0x8080808080808080ULL) == 0;
}

// The Latin-1 bytes of UTF-8 text whose characters all lie below U+0100
// (their lead bytes are C2 and C3), or a null array when one does not.
QByteArray latin1FromUtf8(const char* data, qsizetype size)
{
    // Large enough for the result, as each character written uses up one or two bytes of input.
    QByteArray out(size, Qt::Uninitialized);
    char* d = out.data();
    const char* const end = data + size;
    for (const char* p = data; p < end;) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            *d++ = char(c);
            ++p;
            continue;
        }
        // The length test comes before p[1] is read, so a lead byte at the very end fails instead
        // of reading past it. C3 A9 passes and gives 3 << 6 | 0x29 = 0xE9.
        if ((c != 0xC2 && c != 0xC3) || end - p < 2 ||
            (static_cast<unsigned char>(p[1]) & 0xC0) != 0x80)
            return {};
        *d++ = char((c & 0x03) << 6 | (static_cast<unsigned char>(p[1]) & 0x3F));
        p += 2;
    }
    out.truncate(d - out.constData());
    return out;
}

} // namespace

CompactText::CompactText(const QString& text)
{
    if (QtPrivate::isLatin1(text))
        latin1_ = narrowed(text);
    else
        wide_ = text;
}

CompactText::CompactText(QString&& text)
{
    if (QtPrivate::isLatin1(text))
        latin1_ = narrowed(text);
    else
        wide_ = std::move(text);
}

CompactText CompactText::fromUtf8(const char* data, qsizetype size)
{
    CompactText text;
    if (isAscii(data, size)) {
        text.latin1_ = QByteArray(data, size);
        return text;
    }
    // A null array, not an empty one, marks failure; the text is then decoded from the start into
    // the wide form.
    text.latin1_ = latin1FromUtf8(data, size);
    if (text.latin1_.isNull())
        text.wide_ = text::decodeUtf8(data, size);
    return text;
}

qsizetype CompactText::size() const
{
    return visit([](auto view) { return view.size(); });
}

QString CompactText::toString() const
{
    return isLatin1() ? QString::fromLatin1(latin1_) : wide_;
}

bool CompactText::isSharedWith(const CompactText& other) const
{
    // Equal characters in separate buffers do not count as shared, unlike with operator==.
    return isLatin1() == other.isLatin1() && buffer() == other.buffer() && size() == other.size();
}

const void* CompactText::buffer() const
{
    return visit([](auto view) -> const void* { return view.data(); });
}

bool operator==(const CompactText& a, const CompactText& b)
{
    // The nested visits cover all four pairings of forms, comparing characters without building a
    // QString.
    return a.visit(
        [&b](auto left) { return b.visit([left](auto right) { return left == right; }); });
}

bool operator==(const CompactText& a, QStringView b)
{
    return a.visit([b](auto left) { return left == b; });
}

size_t qHash(const CompactText& text, size_t seed)
{
    return text.visit([seed](auto view) -> size_t {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            return qHash(view, seed);
        } else {
            // Widened to UTF-16 so that the hash runs over the same units as a QString's; up to
            // 512 stay off the heap. The unsigned cast keeps 0xE9 from becoming 0xFFE9 where char
            // is signed.
            QVarLengthArray<char16_t, 512> wide(view.size());
            for (qsizetype i = 0; i < view.size(); ++i)
                wide[i] = char16_t(static_cast<unsigned char>(view.data()[i]));
            return qHash(QStringView(wide.constData(), wide.size()), seed);
        }
    });
}
