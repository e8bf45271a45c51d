// A text held one byte per character when every character is Latin-1, as
// almost every snippet's text is, else as a QString: half the memory of a
// QString for most of a library. Which form a text takes follows from the
// text alone, so copies share one buffer and equal texts have the same form.
// Readers that must not widen the text visit its form; the others ask for a
// QString once per use.
#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

class CompactText {
public:
    CompactText() = default;
    CompactText(const QString& text);
    CompactText(QString&& text);
    // UTF-8, as a file holds it.
    static CompactText fromUtf8(const char* data, qsizetype size);

    bool isEmpty() const { return size() == 0; }
    // In UTF-16 code units, as the QString form counts.
    qsizetype size() const;
    bool isLatin1() const { return wide_.isNull(); }

    // A QString of the text: shared with the wide form, widened from Latin-1.
    QString toString() const;
    // The text held one byte per character, which copies share; empty
    // unless isLatin1.
    QLatin1StringView latin1() const { return QLatin1StringView(latin1_); }

    // Calls `read` with the text as a QLatin1StringView or a QStringView,
    // whichever it is held as, and returns what `read` returns.
    template <class F> decltype(auto) visit(F&& read) const
    {
        if (isLatin1())
            return read(QLatin1StringView(latin1_));
        return read(QStringView(wide_));
    }

    // Whether `other` is a copy of this very text: an edit would have
    // detached from the buffer, so the text is unchanged.
    bool isSharedWith(const CompactText& other) const;
    // The buffer, which copies share: a key for isSharedWith.
    const void* buffer() const;
    // No copy shares the buffer.
    bool isDetached() const { return isLatin1() ? latin1_.isDetached() : wide_.isDetached(); }

    friend bool operator==(const CompactText& a, const CompactText& b);
    friend bool operator==(const CompactText& a, QStringView b);
    friend bool operator==(const CompactText& a, const QString& b) { return a == QStringView(b); }

private:
    // One of the two holds the text: the wide one when it is not null.
    QByteArray latin1_;
    QString wide_;
};

// Equal to the hash of the same text as a QString, whichever form it is held in.
size_t qHash(const CompactText& text, size_t seed = 0);
