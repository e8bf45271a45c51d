// The approval gate of launches, app starts and app stops: a fingerprint of
// what would go out, the fingerprints the user trusted for good (kept in the
// preferences), and the texts and sizes of the confirmation dialog.
#pragma once

#include "library/AppRun.h"
#include "library/LaunchTarget.h"
#include "library/Snippet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class Preferences;
class QFont;

namespace LaunchApproval {

inline const QString trustedKey = QStringLiteral("quillory.appRun.trusted");
// The rendered texts approved for good where values the user did not choose
// shaped them: per snippet identifier, the fingerprint of the last one.
inline const QString trustedTextsKey = QStringLiteral("quillory.launch.trustedTexts");

// The answer of the dialog: its first button, its second, or anything else.
enum class Decision { always, once, cancel };

// SHA-256 of what a launch sends: content and target word for a snippet with
// a target, the app fields for an app card; none without a target.
std::optional<QString> fingerprint(const Snippet& snippet);
// Each field is written with its length first, so that moving text from one
// field into the next always changes the fingerprint.
QString appFingerprint(const QString& content, const AppRun& appRun);
// "terminal", "textedit", "claude", "cursor", "chatgpt", "codex".
QString targetWord(LaunchTarget target);

// Whether the stored fingerprint under the snippet's identifier is its current one.
bool isTrusted(const Snippet& snippet, const Preferences& preferences);
// Stores the current fingerprint as the lasting approval; no-op without a target.
void rememberTrust(const Snippet& snippet, Preferences& preferences);
// Whether a launch of the snippet goes ahead without asking.
bool needsNoApproval(const Snippet& snippet, const Preferences& preferences);
// Whether exactly `text`, going to the snippet's target, was approved for good.
bool isTextTrusted(const Snippet& snippet, const QString& text, const Preferences& preferences);
// Stores `text` for the snippet's target as approved for good; no-op without a target.
void rememberTextTrust(const Snippet& snippet, const QString& text, Preferences& preferences);

// A snippet with a Terminal target and app-run settings.
bool isAppRun(const Snippet& snippet);

// Who a question is for and, for an app card, which of its commands it
// asks about: what the question says.
struct Asking {
    // An agent asked for the launch, not the user.
    bool byAgent = false;
    // An app card's Stop, not its Start.
    bool stopsApp = false;
    // Where the text lands, as the launcher will carry it out; empty for the
    // target's own sentence.
    QString destination;

    bool operator==(const Asking&) const = default;
};

QString title(bool isAppRun, const std::optional<LaunchTarget>& target, Asking asking);
QString destinationSentence(LaunchTarget target);
// The dialog's explanation: why it asks, then where the text goes.
QString informativeText(const Snippet& snippet, const Asking& asking);
// "Always for This App" for an app card, else "Always for This Snippet".
QString alwaysButtonTitle(bool isAppRun);
inline const QString onceButtonTitle = QStringLiteral("Just This Once");
inline const QString cancelButtonTitle = QStringLiteral("Cancel");

// The preview as the dialog shows it: each bidirectional control character
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) written as a
// visible marker such as <U+202E>, so that none of them reorders what is
// shown and the text reads in the order it goes out.
QString shownPreview(const QString& preview);

// Lines of the preview: its pieces between newline characters, at least one.
int previewLineCount(const QString& preview);
// The preview box: max(120, lineHeight x lines + 20), capped at 55 % of the
// screen's available height (495 without a screen).
int commandViewHeight(const QString& preview, int lineHeight,
                      std::optional<int> availableScreenHeight);
inline constexpr int commandViewWidth = 680;
// The preview font: the system's fixed-width font at 12 points.
QFont commandFont();
// ceil(ascent + descent + leading) + 1 of the font.
int commandLineHeight(const QFont& font);

} // namespace LaunchApproval

// Two lower-case hex digits per byte of the digest, in order.
QStringList digestHexBytes(const QByteArray& digest);
