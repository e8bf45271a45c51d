// What the launch popover edits, without widgets: the chosen target, the
// app-card switch and its folder, port and stop-command texts; the port
// section that fits the snippet's command, the duplicate-port warning, and
// the Save check. Also the target picker's rows and the home-folder
// abbreviation of chosen paths.
#pragma once

#include "library/AppRun.h"
#include "library/LaunchTarget.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct LaunchTargetLabel {
    QString title;
    QString symbol;
};
LaunchTargetLabel launchTargetLabel(LaunchTarget target);

// The picker's rows in order: "None", a divider, the open-in targets, a
// divider, the AI app targets.
struct LaunchTargetPickerItem {
    bool isDivider = false;
    std::optional<LaunchTarget> target; // none for "None" (and dividers)
    QString title;
};
QList<LaunchTargetPickerItem> launchTargetPickerItems();

// `path` with the user's home folder (from the password database) shown as "~".
QString abbreviatedHomePath(const QString& path);
// The same with a given home folder; an empty home leaves the path unchanged.
QString abbreviatedHomePath(const QString& path, const QString& home);

class LaunchSettingsForm {
public:
    LaunchSettingsForm(std::optional<LaunchTarget> current, std::optional<AppRun> currentApp,
                       const QString& content, const QSet<int>& takenPorts);

    std::optional<LaunchTarget> draft;
    bool isApp = false;

    const QString& folder() const { return folder_; }
    const QString& port() const { return port_; }
    const QString& stopCommand() const { return stopCommand_; }
    // Editing a text hides the incomplete message.
    void setFolder(const QString& folder);
    void setPort(const QString& port);
    void setStopCommand(const QString& stopCommand);
    bool showsIncomplete() const { return showsIncomplete_; }

    // The command has a {{port}} placeholder.
    bool hasPortPlaceholder() const;
    // The port the command names itself (only without a placeholder).
    std::optional<int> commandPort() const;

    enum class PortSection { preferredPort, portField, fromCommand };
    PortSection portSection() const;
    QString portLabel() const;
    QString portCaption() const;
    // The AI app caption for an AI target, else empty.
    QString targetCaption() const;
    QString incompleteMessage() const;

    // The app settings the form describes.
    AppRun draftApp() const;
    bool hasDuplicatePort() const;

    struct Result {
        std::optional<LaunchTarget> target;
        std::optional<AppRun> app;
        bool operator==(const Result&) const = default;
    };
    // The settings to store; none (and the incomplete message) when the app
    // card could not be started.
    std::optional<Result> save();

private:
    QString content_;
    QSet<int> takenPorts_;
    QString folder_;
    QString port_;
    QString stopCommand_;
    bool showsIncomplete_ = false;
};
