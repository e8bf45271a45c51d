// The rule that a Markdown "---" line becomes in a preview: one object
// character (U+FFFC) drawn as a 1-pixel line from its position to the right
// edge of the text, 12 points high.
#pragma once

#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;

class HorizontalRule : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int objectType = QTextFormat::UserObject + 7;
    static constexpr QChar character = QChar::ObjectReplacementCharacter;

    // Makes `document` draw rule characters (once per document).
    static void registerWith(QTextDocument* document);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument,
                         const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                    int positionInDocument, const QTextFormat& format) override;

private:
    using QObject::QObject;
};
