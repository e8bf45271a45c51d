// The five literal port patterns of start commands.
#include "library/PortDetection.h"

#include "template/TokenScanner.h"
#include "text/Regex.h"

#include <QSet>

namespace PortDetection {

std::optional<int> detectedPort(const QString& command)
{
    // Looked for in the raw command, because the loop below blanks out every token, this one
    // included.
    if (Regex(QStringLiteral("\\{\\{\\s*port\\s*\\}\\}"), Regex::CaseInsensitive)
            .matchesAny(command))
        return std::nullopt;
    // Numbers inside tokens are never ports.
    QString text;
    qsizetype copiedTo = 0;
    // Each token becomes one space, so that digits on either side can't join: 80{{x}}80 turns into
    // "80 80", not 8080. The tokens must come in order without overlap, or a slice length would be
    // negative.
    for (const TokenMatch& token : TokenScanner::braceFreeTokens(command)) {
        text += QStringView(command).sliced(copiedTo, token.range.location - copiedTo);
        text += u' ';
        copiedTo = token.range.end();
    }
    text += QStringView(command).sliced(copiedTo);

    // Group 1 is the port in each pattern. The lookaheads refuse part of a longer number; -p also
    // refuses a colon, so "-p 8080:80" names no port.
    static const char* const patterns[] = {
        R"((?<![\w-])--port(?:=|\s+)(\d{1,5})(?!\d))",
        R"((?<![\w-])-p\s+(\d{1,5})(?![\d:]))",
        R"((?<![\w])PORT=(\d{1,5})(?!\d))",
        R"((?:^|\s)(?:localhost|0\.0\.0\.0|127\.0\.0\.1|\[::1?\])?:(\d{1,5})(?=\s|$))",
        R"(http\.server\s+(\d{1,5})(?!\d))",
    };
    QSet<int> ports;
    for (const char* pattern : patterns) {
        const Regex regex(QString::fromLatin1(pattern));
        if (!regex.isValid())
            continue;
        for (const Regex::Match& match : regex.matches(text)) {
            bool ok = false;
            const int port = match.captured(text, 1).toInt(&ok);
            // Five digits reach 99999; a number out of range doesn't count as a second port.
            if (ok && port >= 1 && port <= 65535)
                ports.insert(port);
        }
    }
    if (ports.size() != 1)
        return std::nullopt;
    return *ports.begin();
}

} // namespace PortDetection
