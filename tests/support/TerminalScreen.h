// What a terminal shows for the bytes a program wrote to it, as lines of
// text: enough of a terminal for a shell's prompt line and a line editor's
// redraws of it (carriage return, backspace, cursor moves along the line,
// erasing to the end of the line or screen). Other control sequences
// (colours, modes, titles) show nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>

inline QStringList terminalLines(const QByteArray& output)
{
    const QString text = QString::fromUtf8(output);
    QStringList lines{QString()};
    qsizetype row = 0;
    qsizetype column = 0;
    const auto put = [&](QChar c) {
        QString& line = lines[row];
        if (line.size() < column)
            line += QString(column - line.size(), u' ');
        if (column < line.size())
            line[column] = c;
        else
            line += c;
        ++column;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0x1b && i + 1 < text.size()) {
            const char16_t kind = text[++i].unicode();
            if (kind == u'[') {
                QString parameters;
                while (i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'?')
                    parameters += text[++i];
                while (i + 1 < text.size() && text[i + 1] >= u' ' && text[i + 1] <= u'/')
                    ++i;
                if (++i >= text.size())
                    break;
                const int count = std::max(1, parameters.toInt());
                switch (text[i].unicode()) {
                case u'C':
                    column += count;
                    break;
                case u'D':
                    column = std::max<qsizetype>(0, column - count);
                    break;
                case u'G':
                    column = count - 1;
                    break;
                case u'J':
                    while (lines.size() > row + 1)
                        lines.removeLast();
                    [[fallthrough]];
                case u'K':
                    lines[row].truncate(column);
                    break;
                default:
                    break;
                }
            } else if (kind == u']') {
                // Up to BEL, or ESC and the backslash after it.
                while (i + 1 < text.size() && text[i + 1] != u'\a' && text[i + 1] != u'\x1b')
                    ++i;
                i += i + 1 < text.size() && text[i + 1] == u'\x1b' ? 2 : 1;
            } else if (kind == u'(' || kind == u')') {
                ++i;
            }
        } else if (c == u'\r') {
            column = 0;
        } else if (c == u'\n') {
            if (++row == lines.size())
                lines.append(QString());
        } else if (c == u'\b') {
            column = std::max<qsizetype>(0, column - 1);
        } else if (c >= 0x20) {
            put(text[i]);
        }
    }
    return lines;
}

// The last line with something on it, without the blanks at its end.
inline QString lastTerminalLine(const QByteArray& output)
{
    QStringList lines = terminalLines(output);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {};
    QString last = lines.last();
    while (last.endsWith(u' '))
        last.chop(1);
    return last;
}
