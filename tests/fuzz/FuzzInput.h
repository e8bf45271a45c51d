// How the harnesses read a fuzz input: a few leading bytes as small numbers
// (choices, offsets), then the rest as text. Texts are UTF-8 so that the seed
// corpora can be plain fixture files; a '\0' separates a second text where a
// function takes two.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : bytes_(QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                         static_cast<qsizetype>(size)))
    {
    }

    // The next byte, or 0 once the input is used up.
    uint8_t byte()
    {
        if (position_ >= bytes_.size())
            return 0;
        return static_cast<uint8_t>(bytes_[position_++]);
    }

    // The rest of the input.
    QByteArray rest() const { return bytes_.mid(position_); }
    QString restAsText() const { return QString::fromUtf8(rest()); }

private:
    QByteArray bytes_;
    qsizetype position_ = 0;
};

// The text before the first '\0' and the one after it (empty without one).
inline std::pair<QString, QString> splitAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul < 0)
        return {text, QString()};
    return {text.left(nul), text.mid(nul + 1)};
}

// A stop that libFuzzer reports as a crash, with the input that broke the rule.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);               \
            abort();                                                                               \
        }                                                                                          \
    } while (false)
