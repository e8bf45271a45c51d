/*
 * Copies plain text, HTML and RTF between optional fields and the desktop clipboard, each flavour
 * by itself, so an unset field is not offered and a flavour the clipboard does not report stays
 * unset.
 */
#include "platform/linux/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
const QString kRtfMime = QStringLiteral("text/rtf");
} // namespace

void SystemClipboard::setContents(const ClipboardContents& contents)
{
    auto* mime = new QMimeData;
    if (contents.plainText)
        mime->setText(*contents.plainText);
    if (contents.html)
        mime->setHtml(*contents.html);
    if (contents.rtf)
        mime->setData(kRtfMime, *contents.rtf);
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

ClipboardContents SystemClipboard::contents() const
{
    ClipboardContents out;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return out;
    if (mime->hasText())
        out.plainText = mime->text();
    if (mime->hasHtml())
        out.html = mime->html();
    // text/rtf is preferred; application/rtf is read only without it.
    for (const QString& type : {kRtfMime, QStringLiteral("application/rtf")}) {
        if (mime->hasFormat(type)) {
            out.rtf = mime->data(type);
            break;
        }
    }
    return out;
}
