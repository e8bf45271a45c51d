/*
 * Reads text out of clipboard contents and picks the one flavour that a paste takes from a
 * QMimeData. Clipboard::text() uses plain text where there is some and otherwise hands RTF to
 * plainTextFromRtf(), a single pass over the bytes with a stack of group states. pastedContents()
 * and offersPaste() choose from the same flavour lists through offered(), so that what is offered
 * and what is taken agree.
 */
#include "platform/Clipboard.h"

#include <QMimeData>
#include <QPointer>
#include <QStringDecoder>

#include <cctype>
#include <span>

#include <vector>

namespace {

// Groups whose text is never part of the document's visible text.
bool isSkippedDestination(const QByteArray& word)
{
    static const char* const kSkipped[] = {"fonttbl",
                                           "colortbl",
                                           "stylesheet",
                                           "info",
                                           "pict",
                                           "header",
                                           "footer",
                                           "headerl",
                                           "headerr",
                                           "footerl",
                                           "footerr",
                                           "listtable",
                                           "listoverridetable",
                                           "rsidtbl",
                                           "generator",
                                           "xmlnstbl",
                                           "themedata",
                                           "colorschememapping",
                                           "latentstyles",
                                           "datastore",
                                           "filetbl",
                                           "expandedcolortbl"};
    for (const char* name : kSkipped) {
        if (word == name)
            return true;
    }
    return false;
}
} // namespace

// Plain text wins even when it is empty, since only its presence is tested. Contents with HTML
// alone give nullopt.
std::optional<QString> Clipboard::text() const
{
    const ClipboardContents c = contents();
    if (c.plainText)
        return c.plainText;
    if (c.rtf)
        return plainTextFromRtf(*c.rtf);
    return std::nullopt;
}

QString plainTextFromRtf(const QByteArray& rtf)
{
    struct Group {
        bool skip = false;
        int unicodeSkip = 1;
    };
    std::vector<Group> groups{Group{}};
    QString out;
    QByteArray pendingBytes; // \'hh bytes, decoded together so multi-byte runs survive
    // Qt may have no converter of this name; flushBytes() then reads the bytes as Latin-1.
    QStringDecoder cp1252("windows-1252");
    int skipAfterUnicode = 0;

    // Goes by the skip state of the current group, so it has to run before a brace changes that
    // group.
    auto flushBytes = [&] {
        if (!pendingBytes.isEmpty()) {
            if (!groups.back().skip)
                out += cp1252.isValid() ? cp1252.decode(pendingBytes)
                                        : QString::fromLatin1(pendingBytes);
            pendingBytes.clear();
        }
    };
    // Flushes first, so that the new text lands behind bytes read before it. While fallback
    // characters are due, the text is counted off instead of written.
    auto put = [&](const QString& s) {
        flushBytes();
        if (skipAfterUnicode > 0) {
            --skipAfterUnicode;
            return;
        }
        if (!groups.back().skip)
            out += s;
    };

    const qsizetype n = rtf.size();
    qsizetype i = 0;
    bool groupStart = false;
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            flushBytes();
            // A nested group starts as a copy of its parent, so what lies inside a skipped group
            // is skipped too, and the closing brace brings the parent's state back.
            groups.push_back(groups.back());
            groupStart = true;
            ++i;
            continue;
        }
        if (c == '}') {
            flushBytes();
            // The bottom entry stays even when there are surplus closing braces, because
            // groups.back() is read throughout.
            if (groups.size() > 1)
                groups.pop_back();
            groupStart = false;
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < n) {
            const char next = rtf[i + 1];
            if (next == '\\' || next == '{' || next == '}') {
                put(QString(QLatin1Char(next)));
                i += 2;
                groupStart = false;
                continue;
            }
            if (next == '\'' && i + 3 < n) {
                bool ok = false;
                const int byte = rtf.mid(i + 2, 2).toInt(&ok, 16);
                if (ok) {
                    // An escaped byte counts as one fallback character, just as a plain one does.
                    if (skipAfterUnicode > 0)
                        --skipAfterUnicode;
                    else
                        pendingBytes.append(char(byte));
                }
                i += 4;
                groupStart = false;
                continue;
            }
            if (next == '*') {
                // \* marks a destination that a reader may ignore when it does not know it; here
                // it is skipped whatever its name.
                groups.back().skip = true;
                i += 2;
                continue;
            }
            if (next == '\n' || next == '\r') {
                put(QStringLiteral("\n"));
                i += 2;
                continue;
            }
            if (next == '~') {
                put(QString(QChar(0x00A0)));
                i += 2;
                continue;
            }
            // Other control symbols, such as the optional hyphen \-, add no text.
            if (!std::isalpha(static_cast<unsigned char>(next))) {
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
                ++k;
                while (k < n && std::isdigit(static_cast<unsigned char>(rtf[k])))
                    ++k;
            }
            const QByteArray param = rtf.mid(j, k - j);
            // One space after a control word belongs to the word: "\b Hi" gives "Hi", while a
            // second space would be text.
            if (k < n && rtf[k] == ' ')
                ++k;
            i = k;

            // The names count only as the first word of a group; later in a group they are ignored
            // like other unknown words.
            if (groupStart && isSkippedDestination(word))
                groups.back().skip = true;
            groupStart = false;

            if (word == "par" || word == "line" || word == "sect" || word == "page") {
                put(QStringLiteral("\n"));
            } else if (word == "tab") {
                put(QStringLiteral("\t"));
            } else if (word == "uc") {
                groups.back().unicodeSkip = param.toInt();
            } else if (word == "u") {
                int code = param.toInt();
                if (code < 0)
                    code += 65536;
                put(QString(QChar(char16_t(code))));
                // Set after put(), which would otherwise count off the character just decoded.
                skipAfterUnicode = groups.back().unicodeSkip;
            } else if (word == "emdash") {
                put(QString(QChar(0x2014)));
            } else if (word == "endash") {
                put(QString(QChar(0x2013)));
            } else if (word == "bullet") {
                put(QString(QChar(0x2022)));
            } else if (word == "lquote") {
                put(QString(QChar(0x2018)));
            } else if (word == "rquote") {
                put(QString(QChar(0x2019)));
            } else if (word == "ldblquote") {
                put(QString(QChar(0x201C)));
            } else if (word == "rdblquote") {
                put(QString(QChar(0x201D)));
            }
            continue;
        }
        groupStart = false;
        // Raw line ends only wrap the RTF source, so they are neither text nor fallback
        // characters.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (skipAfterUnicode > 0) {
            --skipAfterUnicode;
            ++i;
            continue;
        }
        if (!groups.back().skip)
            pendingBytes.append(c);
        ++i;
    }
    // Writes text that no closing brace or control word has flushed.
    flushBytes();
    return out;
}

namespace {

// The flavours a paste takes, in the order it prefers them.
constexpr const char* plainFlavours[] = {"text/plain;charset=utf-8", "text/plain"};
constexpr const char* htmlFlavour = "text/html";
constexpr const char* rtfFlavours[] = {"text/rtf", "application/rtf"};

// The order of the names decides, not that of the formats. An empty string means that none is
// offered.
QString offered(const QStringList& formats, std::span<const char* const> names)
{
    for (const char* name : names) {
        if (formats.contains(QLatin1String(name)))
            return QLatin1String(name);
    }
    return {};
}

} // namespace

ClipboardContents pastedContents(const QMimeData* source)
{
    ClipboardContents pasted;
    // The source may be deleted while formats() runs, so it is watched from before that call. Each
    // branch below then asks it for data once and does not touch it again.
    const QPointer<const QMimeData> alive(source);
    if (!source)
        return pasted;
    const QStringList formats = source->formats();
    if (!alive)
        return pasted;
    if (const QString plain = offered(formats, plainFlavours); !plain.isEmpty()) {
        // Both plain flavours are read as UTF-8. Empty text is kept as the result and does not
        // fall through to HTML or RTF.
        pasted.plainText = QString::fromUtf8(source->data(plain));
    } else if (formats.contains(QLatin1String(htmlFlavour))) {
        const QByteArray html = source->data(QLatin1String(htmlFlavour));
        // The encoding comes from a byte order mark or the charset in a meta tag; UTF-8 is used
        // when Qt cannot decode the one named there.
        QStringDecoder decode(
            QStringConverter::encodingForHtml(html).value_or(QStringConverter::Utf8));
        pasted.html = decode(html);
    } else if (const QString rtf = offered(formats, rtfFlavours); !rtf.isEmpty()) {
        pasted.rtf = source->data(rtf);
    }
    return pasted;
}

// Looks at the format names alone and fetches no data, so true does not promise that the pasted
// text has any characters.
bool offersPaste(const QMimeData* source)
{
    if (!source)
        return false;
    const QStringList formats = source->formats();
    return !offered(formats, plainFlavours).isEmpty() ||
           formats.contains(QLatin1String(htmlFlavour)) || !offered(formats, rtfFlavours).isEmpty();
}
