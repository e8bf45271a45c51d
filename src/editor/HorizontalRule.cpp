// Drawing of the preview's horizontal rule object.
#include "editor/HorizontalRule.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QTextDocument>

#include <algorithm>

void HorizontalRule::registerWith(QTextDocument* document)
{
    // Handlers belong to the document's layout, so this check keeps a second call from creating
    // another handler.
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    if (layout->handlerForObject(objectType))
        return;
    // The document is the new object's parent and deletes it along with itself.
    layout->registerHandler(objectType, new HorizontalRule(document));
}

QSizeF HorizontalRule::intrinsicSize(QTextDocument* document, int, const QTextFormat&)
{
    // A text width of 600 with a margin of 4 gives 600 - 8 - 2 = 590. Without a set width, the
    // rule asks for 1.
    const qreal width =
        document->textWidth() > 0 ? document->textWidth() - 2 * document->documentMargin() - 2 : 1;
    // Very narrow documents would otherwise give a zero or negative width.
    return {std::max<qreal>(1, width), 12};
}

void HorizontalRule::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                const QTextFormat&)
{
    QColor separator = QApplication::palette().color(QPalette::Mid);
    painter->save();
    painter->setPen(QPen(separator, 1));
    const qreal y = rect.top() + rect.height() / 2;
    painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    painter->restore();
}
