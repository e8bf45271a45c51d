// Many short texts made of the pieces a parser cares about, the same ones on
// every run, for checking a hand-written matcher against the regular
// expression it stands for.
#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace sample {

// `count` texts of up to `maxPieces` pieces each, drawn from `pieces`.
inline QStringList texts(int count, const QStringList& pieces, int maxPieces, quint32 seed)
{
    QRandomGenerator random(seed);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString text;
        const int length = int(random.bounded(maxPieces + 1));
        for (int k = 0; k < length; ++k)
            text += pieces.at(int(random.bounded(int(pieces.size()))));
        out.append(text);
    }
    return out;
}

// Each character of `alphabet` as a piece.
inline QStringList characters(const QString& alphabet)
{
    QStringList out;
    for (const QChar c : alphabet)
        out.append(QString(c));
    return out;
}

} // namespace sample
