/*
 * Builds the toolbar items of an app card from its snippet, its port and the set of ports that
 * answer. The texts and the Start and Stop items are made first, because more than one outcome
 * uses them, and the port then decides which are returned.
 */
#include "app/AppRunControls.h"

#include "text/TextUtil.h"

namespace AppRunControls {

namespace {

Item divider()
{
    return {Item::Kind::divider, {}, {}, {}, {}};
}

} // namespace

QList<Item> items(const Snippet& snippet, std::optional<int> port, const QSet<int>& running)
{
    const QString folder = snippet.appRun ? snippet.appRun->folder : QString();
    // A stop command of nothing but blanks trims to empty and counts as none, so Stop's help then
    // speaks of the port.
    const QString stopText = snippet.appRun && snippet.appRun->stopCommand
                                 ? text::trimmed(*snippet.appRun->stopCommand)
                                 : QString();
    const QString portText = port ? QString::number(*port) : QString();

    // With port 3000 the title is "Start: 3000" and the accessible name "Start on port 3000";
    // without a port both are "Start".
    Item start{Item::Kind::start,
               port ? QStringLiteral("Start: ") + portText : QStringLiteral("Start"),
               QStringLiteral("play.fill"), QStringLiteral("Start in ") + folder,
               port ? QStringLiteral("Start on port ") + portText : QStringLiteral("Start")};
    if (snippet.usesPortPlaceholder())
        start.help += QStringLiteral(", on the next free port if this one is busy");
    const Item stop{Item::Kind::stop, QStringLiteral("Stop"), QStringLiteral("stop.fill"),
                    stopText.isEmpty() ? QStringLiteral("Stops what runs on this app\u2019s port")
                                       : QStringLiteral("Runs ") + stopText,
                    QStringLiteral("Stop")};

    // Membership only says that something answers on the port, not that this card started it, and
    // the status help is worded to match.
    if (port && running.contains(*port)) {
        const Item status{Item::Kind::status,
                          QStringLiteral("Running: ") + portText,
                          {},
                          QStringLiteral("Something answers on port ") + portText +
                              QStringLiteral(". Started from ") + folder + QStringLiteral("."),
                          QStringLiteral("Running on port ") + portText};
        const Item open{Item::Kind::open,
                        {},
                        QStringLiteral("arrow.up.right"),
                        QStringLiteral("Open localhost:") + portText +
                            QStringLiteral(" in your browser"),
                        QStringLiteral("Open in browser")};
        return {status, divider(), stop, divider(), open};
    }
    // Nothing answers on the known port, so there is nothing to stop.
    if (port)
        return {start};
    // Without a port the running state can't be told, so both are offered.
    return {start, divider(), stop};
}

} // namespace AppRunControls
