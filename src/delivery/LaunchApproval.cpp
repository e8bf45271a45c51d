/*
 * Decides whether a launch may skip the approval question, and supplies the wording and sizes for
 * asking it. An approval is a SHA-256 fingerprint kept in the preferences under the snippet's
 * identifier; a later launch computes the fingerprint again and compares, so an edit to what was
 * hashed brings the question back. Whole snippets and single rendered texts are remembered in two
 * separate dictionaries. The remaining functions build the title, explanation and preview from
 * their arguments alone and touch no stored state.
 */
#include "delivery/LaunchApproval.h"

#include "platform/Preferences.h"
#include "text/TextUtil.h"

#include <QCryptographicHash>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

const QChar unitSeparator(0x1F);

QString sha256Hex(const QString& text)
{
    return digestHexBytes(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256))
        .join(QString());
}

// The stored dictionary; nullopt when it is missing or holds anything but strings.
std::optional<QVariantMap> trustedStore(const Preferences& preferences,
                                        const QString& key = LaunchApproval::trustedKey)
{
    // A single value that isn't a string rejects the whole dictionary. The checks then find
    // nothing trusted, and the next remembered approval starts a new dictionary in its place.
    const QVariant stored = preferences.value(key);
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QVariantMap map = stored.toMap();
    for (const QVariant& value : std::as_const(map)) {
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
    }
    return map;
}

// Reading and writing both build the key here; a change of case or braces would orphan the
// approvals already stored.
QString identifierKey(const Snippet& snippet)
{
    return snippet.id.toString(QUuid::WithoutBraces).toUpper();
}

// Hashes the text passed in rather than the snippet's content, together with the target, so the
// same text bound for another target counts as not yet approved.
std::optional<QString> textFingerprint(const Snippet& snippet, const QString& text)
{
    if (!snippet.launchTarget)
        return std::nullopt;
    return sha256Hex(text + unitSeparator + LaunchApproval::targetWord(*snippet.launchTarget));
}

} // namespace

QStringList digestHexBytes(const QByteArray& digest)
{
    QStringList out;
    out.reserve(digest.size());
    // The cast matters where char is signed: a byte of 0xFF would otherwise widen to a negative
    // number. The padding keeps two digits a byte, so 10 becomes "0a".
    for (const char byte : digest)
        out.append(
            QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')));
    return out;
}

namespace LaunchApproval {

// This word is part of the hashed input, so changing it for a target voids the approvals stored
// for that target.
QString targetWord(LaunchTarget target)
{
    return target.rawValue().toLower();
}

bool isAppRun(const Snippet& snippet)
{
    return snippet.launchTarget == LaunchTarget::terminal && snippet.appRun.has_value();
}

// An app run is hashed with its folder, port and stop command as well, so changing one of those
// asks again too. Without a launch target there is nothing to approve and no fingerprint.
std::optional<QString> fingerprint(const Snippet& snippet)
{
    if (!snippet.launchTarget)
        return std::nullopt;
    if (isAppRun(snippet))
        return appFingerprint(snippet.content.toString(), *snippet.appRun);
    return sha256Hex(snippet.content.toString() + unitSeparator +
                     targetWord(*snippet.launchTarget));
}

QString appFingerprint(const QString& content, const AppRun& appRun)
{
    // Trimmed, so spaces around the stop command don't void an approval; a missing stop command
    // and a blank one hash alike.
    QString stop;
    if (appRun.stopCommand)
        stop = text::trimmed(*appRun.stopCommand);
    const QString port = appRun.port ? QString::number(*appRun.port) : QString();
    QStringList fields;
    // Each field carries its length, so text can't move between neighbours unnoticed: "ab" and "c"
    // give "2:ab" and "1:c", while "a" and "bc" give "1:a" and "2:bc". A missing port is written
    // as "0:", which keeps the fields in their places.
    for (const QString& field : {content, appRun.folder, port, stop})
        fields.append(QString::number(field.size()) + QLatin1Char(':') + field);
    return sha256Hex(fields.join(unitSeparator));
}

bool isTrusted(const Snippet& snippet, const Preferences& preferences)
{
    const auto print = fingerprint(snippet);
    if (!print)
        return false;
    const auto store = trustedStore(preferences);
    if (!store)
        return false;
    const auto found = store->constFind(identifierKey(snippet));
    return found != store->constEnd() && found->toString() == *print;
}

void rememberTrust(const Snippet& snippet, Preferences& preferences)
{
    const auto print = fingerprint(snippet);
    if (!print)
        return;
    QVariantMap store = trustedStore(preferences).value_or(QVariantMap());
    // One fingerprint is kept per snippet: a new approval replaces the earlier one, and going back
    // to the older content asks again.
    store.insert(identifierKey(snippet), *print);
    preferences.setValue(trustedKey, store);
}

bool needsNoApproval(const Snippet& snippet, const Preferences& preferences)
{
    if (!snippet.launchTarget)
        return true;
    // The review mark outweighs a stored approval: a marked snippet is asked about even when its
    // fingerprint still matches.
    return !snippet.needsReview && isTrusted(snippet, preferences);
}

bool isTextTrusted(const Snippet& snippet, const QString& text, const Preferences& preferences)
{
    const auto print = textFingerprint(snippet, text);
    const auto store = trustedStore(preferences, trustedTextsKey);
    if (!print || !store)
        return false;
    const auto found = store->constFind(identifierKey(snippet));
    return found != store->constEnd() && found->toString() == *print;
}

void rememberTextTrust(const Snippet& snippet, const QString& text, Preferences& preferences)
{
    const auto print = textFingerprint(snippet, text);
    if (!print)
        return;
    QVariantMap store = trustedStore(preferences, trustedTextsKey).value_or(QVariantMap());
    // Only the text approved last is kept for a snippet, so alternating between two texts asks
    // each time.
    store.insert(identifierKey(snippet), *print);
    preferences.setValue(trustedTextsKey, store);
}

// An app run is named first, whatever the target and whoever asks. For other snippets an agent's
// request reads as a statement, while the user's own is a question with the verb capitalised.
QString title(bool isAppRun, const std::optional<LaunchTarget>& target, Asking asking)
{
    if (isAppRun)
        return asking.stopsApp ? QStringLiteral("Stop this app?")
                               : QStringLiteral("Start this app?");
    if (!target)
        return QStringLiteral("Launch this snippet?");
    const bool opens = *target == LaunchTarget::textEdit;
    const QString verb = opens ? QStringLiteral("open") : QStringLiteral("paste");
    const QString preposition = opens ? QStringLiteral("in") : QStringLiteral("into");
    const QString place =
        QStringLiteral(" this ") + preposition + QLatin1Char(' ') + target->displayName();
    if (asking.byAgent)
        return QStringLiteral("An agent wants to ") + verb + place;
    return verb.left(1).toUpper() + verb.mid(1) + place + QLatin1Char('?');
}

QString destinationSentence(LaunchTarget target)
{
    switch (target) {
    case LaunchTarget::terminal:
        return QStringLiteral("It lands on the prompt line of a new Terminal window. Nothing runs "
                              "until you press Return there.");
    case LaunchTarget::textEdit:
        return QStringLiteral("It opens as a new document.");
    case LaunchTarget::claude:
    case LaunchTarget::cursor:
    case LaunchTarget::chatGPT:
    case LaunchTarget::codex:
        // These targets share the sentence below, filled in with their display name.
        break;
    }
    return QStringLiteral("It goes into the ") + target.displayName() +
           QStringLiteral(" prompt you have open. Nothing is sent.");
}

QString informativeText(const Snippet& snippet, const Asking& asking)
{
    QString out = snippet.needsReview
                      ? QStringLiteral("An agent or an import wrote this, and you haven\u2019t "
                                       "reviewed it yet.")
                      : QStringLiteral("This is the first launch, or it has changed since you "
                                       "approved it.");
    // For an app run the note on the port check takes the place of the destination, even when the
    // asker supplied one.
    if (isAppRun(snippet))
        out += QStringLiteral(" Quillory adds its own port check around the start and stop "
                              "commands.");
    else if (snippet.launchTarget)
        out += QLatin1Char(' ') + (asking.destination.isEmpty()
                                       ? destinationSentence(*snippet.launchTarget)
                                       : asking.destination);
    return out;
}

QString alwaysButtonTitle(bool isAppRun)
{
    return isAppRun ? QStringLiteral("Always for This App")
                    : QStringLiteral("Always for This Snippet");
}

// Direction controls are invisible and can make text read in another order than it is stored, so
// each is spelled out: U+202E shows as "<U+202E>".
QString shownPreview(const QString& preview)
{
    const auto isBidiControl = [](char16_t c) {
        return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
               (c >= 0x2066 && c <= 0x2069);
    };
    QString shown;
    shown.reserve(preview.size());
    for (const QChar c : preview) {
        if (isBidiControl(c.unicode()))
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

int previewLineCount(const QString& preview)
{
    // Starts at 1, so an empty preview still has a line. A carriage return and a line feed count
    // separately: "a\r\nb" gives 3.
    int count = 1;
    for (qsizetype i = 0; i < preview.size(); ++i) {
        const QChar c = preview.at(i);
        // Newline characters: U+000A-U+000D, U+0085, U+2028, U+2029; each splits.
        if ((c.unicode() >= 0x0A && c.unicode() <= 0x0D) || c.unicode() == 0x85 ||
            c.unicode() == 0x2028 || c.unicode() == 0x2029)
            ++count;
    }
    return count;
}

int commandViewHeight(const QString& preview, int lineHeight,
                      std::optional<int> availableScreenHeight)
{
    // With a line height of 16, ten lines want 180 and forty want 660; a screen height of 1000
    // caps the latter at 550. The cap is applied last, so on a very low screen it wins over the
    // minimum of 120.
    const int wanted = std::max(120, lineHeight * previewLineCount(preview) + 20);
    const double cap = availableScreenHeight ? 0.55 * *availableScreenHeight : 495.0;
    return static_cast<int>(std::min<double>(wanted, cap));
}

QFont commandFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(12);
    font.setWeight(QFont::Normal);
    return font;
}

int commandLineHeight(const QFont& font)
{
    // Rounded up and one added: metrics summing to 14.3 give 16.
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading())) +
           1;
}

} // namespace LaunchApproval
