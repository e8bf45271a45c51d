// The general clipboard: plain text, HTML and RTF flavours. The desktop's is
// SystemClipboard (platform/linux).
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

struct ClipboardContents {
    std::optional<QString> plainText;
    std::optional<QString> html;
    std::optional<QByteArray> rtf;
    bool operator==(const ClipboardContents&) const = default;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Clears the clipboard and puts the given flavours on it.
    virtual void setContents(const ClipboardContents& contents) = 0;
    virtual ClipboardContents contents() const = 0;

    void setText(const QString& text) { setContents({text, std::nullopt, std::nullopt}); }
    // The clipboard as text: the plain flavour, else the RTF flavour read as
    // plain text; nullopt when neither is there.
    std::optional<QString> text() const;
};

// The text of an RTF document: control words dropped, groups that only carry
// formatting tables skipped, \'hh, \uN and the escaped characters decoded.
QString plainTextFromRtf(const QByteArray& rtf);

// What a paste takes from `source`, read from it once: its plain text, else
// its HTML, else its RTF (at most one of the three). The source is asked for
// its formats and then for that one flavour, and never again: once the
// clipboard's owner has left, the data Qt handed out offers nothing more, or
// is deleted, and a read cut short that way gives what it got, or nothing.
ClipboardContents pastedContents(const QMimeData* source);

// Whether `source` offers a flavour pastedContents takes. Asked of its formats
// alone, once: asking for the data would use up an owner that serves a single
// request before the paste itself asks.
bool offersPaste(const QMimeData* source);
