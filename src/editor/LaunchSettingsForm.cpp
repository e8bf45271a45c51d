/*
 * Holds the launch settings as the user types them and derives from them what the popover shows.
 * The port texts follow from the snippet's content: a {{port}} placeholder comes first, then a
 * port detected in the command, then the typed field. Port and folder stay raw text until draftApp
 * turns them into an AppRun, which both the duplicate check and save use. A refused save sets
 * showsIncomplete_, and the text setters clear it.
 */
#include "editor/LaunchSettingsForm.h"

#include "library/PortDetection.h"
#include "library/Snippet.h"
#include "text/Regex.h"
#include "text/TextUtil.h"

#include <QUuid>

#include <pwd.h>
#include <unistd.h>

LaunchTargetLabel launchTargetLabel(LaunchTarget target)
{
    switch (target) {
    case LaunchTarget::terminal:
        return {QStringLiteral("Terminal"), QStringLiteral("terminal")};
    case LaunchTarget::textEdit:
        return {QStringLiteral("Text Editor"), QStringLiteral("doc.text")};
    case LaunchTarget::claude:
        return {QStringLiteral("Claude"), QStringLiteral("sparkles")};
    case LaunchTarget::cursor:
        return {QStringLiteral("Cursor"), QStringLiteral("cursorarrow.rays")};
    case LaunchTarget::chatGPT:
        return {QStringLiteral("ChatGPT"), QStringLiteral("bubble.left.and.bubble.right")};
    case LaunchTarget::codex:
        return {QStringLiteral("Codex"), QStringLiteral("chevron.left.forwardslash.chevron.right")};
    }
    // Reached only for a value outside the cases above; the title and symbol are then empty.
    return {};
}

QList<LaunchTargetPickerItem> launchTargetPickerItems()
{
    // Both "None" and the dividers have no target, so a reader of these rows must check isDivider
    // before comparing targets.
    QList<LaunchTargetPickerItem> items{{false, std::nullopt, QStringLiteral("None")},
                                        {true, std::nullopt, {}}};
    for (LaunchTarget target : LaunchTarget::openInTargets())
        items.append({false, target, launchTargetLabel(target).title});
    items.append({true, std::nullopt, {}});
    for (LaunchTarget target : LaunchTarget::aiAppTargets())
        items.append({false, target, launchTargetLabel(target).title});
    return items;
}

QString abbreviatedHomePath(const QString& path, const QString& home)
{
    if (home.isEmpty())
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps the match to whole folder names: with home "/home/me", "/home/me/dev"
    // becomes "~/dev", while "/home/me2" stays as it is.
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString abbreviatedHomePath(const QString& path)
{
    // The account's home, not $HOME, which the environment may have changed.
    const passwd* entry = getpwuid(getuid());
    // Without a password entry or home folder the path is returned in full.
    if (!entry || !entry->pw_dir)
        return path;
    return abbreviatedHomePath(path, QString::fromLocal8Bit(entry->pw_dir));
}

namespace {

const Regex& portPlaceholder()
{
    // Case and inner white space do not matter, so "{{ Port }}" counts too. The expression is
    // built once, on first use.
    static const Regex regex(QStringLiteral(R"(\{\{\s*port\s*\}\})"), Regex::CaseInsensitive);
    return regex;
}

// An optional sign and ASCII digits; none for anything else or an overflow.
std::optional<qint64> parseDecimal(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    // Rejects empty text as well as a sign with no digits after it.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a 7 still fits and gives the largest qint64, but for an 8 the bound drops
        // to 922337203685477579 and the text is refused.
        if (value > (std::numeric_limits<qint64>::max() - (c - u'0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

// Strips only spaces and tabs from the ends. A line break stays, and parseDecimal then refuses the
// text.
QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    // Stopping at start makes an all-blank text come out empty.
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// An existing app turns the switch on and fills the texts; a missing port or stop command becomes
// an empty text.
LaunchSettingsForm::LaunchSettingsForm(std::optional<LaunchTarget> current,
                                       std::optional<AppRun> currentApp, const QString& content,
                                       const QSet<int>& takenPorts)
    : draft(current), isApp(currentApp.has_value()), content_(content), takenPorts_(takenPorts)
{
    if (currentApp) {
        folder_ = currentApp->folder;
        if (currentApp->port)
            port_ = QString::number(*currentApp->port);
        stopCommand_ = currentApp->stopCommand.value_or(QString());
    }
}

void LaunchSettingsForm::setFolder(const QString& folder)
{
    folder_ = folder;
    showsIncomplete_ = false;
}

void LaunchSettingsForm::setPort(const QString& port)
{
    port_ = port;
    showsIncomplete_ = false;
}

void LaunchSettingsForm::setStopCommand(const QString& stopCommand)
{
    stopCommand_ = stopCommand;
    showsIncomplete_ = false;
}

bool LaunchSettingsForm::hasPortPlaceholder() const
{
    return portPlaceholder().matchesAny(content_);
}

std::optional<int> LaunchSettingsForm::commandPort() const
{
    // The placeholder wins even if the command also names a port elsewhere, because the port is
    // then the user's to choose.
    if (hasPortPlaceholder())
        return std::nullopt;
    return PortDetection::detectedPort(content_);
}

LaunchSettingsForm::PortSection LaunchSettingsForm::portSection() const
{
    if (hasPortPlaceholder())
        return PortSection::preferredPort;
    return commandPort() ? PortSection::fromCommand : PortSection::portField;
}

QString LaunchSettingsForm::portLabel() const
{
    return portSection() == PortSection::preferredPort ? QStringLiteral("Preferred port")
                                                       : QStringLiteral("Port");
}

QString LaunchSettingsForm::portCaption() const
{
    switch (portSection()) {
    case PortSection::preferredPort:
        return QStringLiteral("Fills {{port}} in the command. If something else is using it, "
                              "Start picks the next free port.");
    case PortSection::portField:
        return QStringLiteral("Tip: write --port {{port}} in the command, and Quillory fills it "
                              "in and moves to a free port when this one is busy.");
    case PortSection::fromCommand:
        return QStringLiteral("Change it in the command. Write {{port}} there instead to let "
                              "Start move to a free port when this one is busy.");
    }
    return {};
}

QString LaunchSettingsForm::targetCaption() const
{
    // The empty draft is tested first, since the other comparisons dereference it.
    if (!draft || *draft == LaunchTarget::terminal || *draft == LaunchTarget::textEdit)
        return {};
    return QStringLiteral("Pastes into the ") + launchTargetLabel(*draft).title +
           QStringLiteral(" prompt you already have open. Nothing is sent.");
}

QString LaunchSettingsForm::incompleteMessage() const
{
    return hasPortPlaceholder() ? QStringLiteral("Add the project folder and a preferred port.")
                                : QStringLiteral("Add the project folder, and a port or a stop "
                                                 "command.");
}

// Converts the texts without judging them: " 5173 " gives 5173, "80a" gives no port, and 70000 is
// kept although it is out of range. Range and completeness are left to the callers.
AppRun LaunchSettingsForm::draftApp() const
{
    AppRun app;
    app.folder = text::trimmed(folder_);
    // A port named by the command is not stored, so the typed text is ignored while there is one.
    if (!commandPort())
        app.port = parseDecimal(trimmedSpacesAndTabs(port_));
    // A blank stop command means none; any other is kept exactly as typed, outer spaces included.
    if (!text::isBlank(stopCommand_))
        app.stopCommand = stopCommand_;
    return app;
}

bool LaunchSettingsForm::hasDuplicatePort() const
{
    if (const auto port = commandPort())
        return takenPorts_.contains(*port);
    const auto port = draftApp().port;
    // The range must be checked before narrowing to int. 4294972469, for example, is 2^32 + 5173
    // and would otherwise wrap to 5173 and report a false duplicate.
    if (!port || *port < 1 || *port > 65535)
        return false;
    return takenPorts_.contains(int(*port));
}

// Only an app card for Terminal is checked. For any other choice the app settings are dropped from
// the result, even if the switch is still on, while the form keeps its texts.
std::optional<LaunchSettingsForm::Result> LaunchSettingsForm::save()
{
    if (draft == LaunchTarget::terminal && isApp) {
        // A temporary snippet lets isRunnableApp, the snippet's own test, decide whether the card
        // could start. It carries a fresh id and is discarded afterwards.
        Snippet probe;
        probe.id = QUuid::createUuid();
        probe.content = content_;
        probe.launchTarget = LaunchTarget::terminal;
        probe.appRun = draftApp();
        if (!probe.isRunnableApp()) {
            showsIncomplete_ = true;
            return std::nullopt;
        }
        return Result{LaunchTarget::terminal, draftApp()};
    }
    return Result{draft, std::nullopt};
}
