/*
 * Gathers the clipboard, the time and a counter into one context for expanding a snippet's text.
 * Clipboard and time are read when context is called, while the counter is read and written back
 * only when nextNumber is invoked.
 */
#include "delivery/ExpansionSources.h"

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"

#include <limits>
#include <optional>

namespace ExpansionSources {
namespace {

std::optional<QString> readClipboardHTML(const ClipboardContents& contents)
{
    if (contents.html && !contents.html->isEmpty())
        return contents.html;
    return std::nullopt;
}

std::optional<QString> readClipboardRTFText(const ClipboardContents& contents)
{
    if (!contents.rtf || contents.rtf->isEmpty())
        return std::nullopt;
    const QString plain = plainTextFromRtf(*contents.rtf);
    // RTF that converts to no text counts as missing, so the caller falls back to the plain text.
    if (plain.isEmpty())
        return std::nullopt;
    return plain;
}

qint64 storedNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::QString: {
        // The settings file gives integers back as text.
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        // Text that is no whole number reads as 0, which makes the next number 1.
        return ok ? n : 0;
    }
    default:
        return 0;
    }
}

} // namespace

QString snippetNumberKey(const QUuid& snippetID)
{
    // The upper-case form is part of the key: another spelling would start existing counters over.
    return QStringLiteral("Quillory.systemVariable.snippetNumberSequence.") +
           snippetID.toString(QUuid::WithoutBraces).toUpper();
}

qint64 nextSnippetNumber(Preferences& preferences, const QUuid& snippetID)
{
    const QString key = snippetNumberKey(snippetID);
    const qint64 current = storedNumber(preferences.value(key));
    // A stored 41 gives 42; at the largest qint64 the number stays put, because adding 1 would
    // overflow.
    const qint64 next = current < std::numeric_limits<qint64>::max() ? current + 1 : current;
    preferences.setValue(key, next);
    return next;
}

ExpansionContext context(const Clipboard& clipboard, const Clock& clock, Preferences& preferences,
                         const QUuid& snippetID)
{
    const ClipboardContents contents = clipboard.contents();
    ExpansionContext out;
    out.now = clock.now();
    out.clipboardPlain = clipboard.text().value_or(QString());
    out.clipboardHTML = readClipboardHTML(contents).value_or(out.clipboardPlain);
    out.clipboardRTFPlain = readClipboardRTFText(contents).value_or(out.clipboardPlain);
    // Each call advances the counter. The preferences are captured by reference and must outlive
    // the context.
    out.nextNumber = [&preferences, snippetID] {
        return nextSnippetNumber(preferences, snippetID);
    };
    return out;
}

} // namespace ExpansionSources
