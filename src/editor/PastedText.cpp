/*
 * Reduces clipboard data to plain text, the first format present deciding, even when its text is
 * empty, so later formats are not converted.
 */
#include "editor/PastedText.h"

#include "platform/Clipboard.h"

#include <QTextDocumentFragment>

std::optional<QString> pastedText(const QMimeData* source)
{
    const ClipboardContents pasted = pastedContents(source);
    if (pasted.plainText)
        return pasted.plainText;
    if (pasted.html)
        return QTextDocumentFragment::fromHtml(*pasted.html).toPlainText();
    if (pasted.rtf)
        return plainTextFromRtf(*pasted.rtf);
    return std::nullopt;
}
