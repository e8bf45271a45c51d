// What the Settings window does beyond drawing: the selected category, the
// copy sound choice, and the application drawn in the appearance that the
// Color coding pane previews while that pane is shown.
#pragma once

#include "panels/SettingsCategory.h"
#include "platform/ColorScheme.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Preferences;
class SoundPlayer;
class SyntaxPaletteStore;

class SettingsViewState : public QObject {
    Q_OBJECT
public:
    struct Services {
        SyntaxPaletteStore& palette;
        Preferences& preferences;
        SoundPlayer& sound;
        // Draws the whole application in a scheme; nullopt lets it follow
        // the desktop again.
        std::function<void(std::optional<ColorScheme>)> applyAppearance;
        // The scheme the application is drawn in now.
        std::function<ColorScheme()> effectiveAppearance;
    };

    explicit SettingsViewState(Services services, QObject* parent = nullptr);

    SettingsCategory selectedCategory() const { return selected_; }
    // Entering Color coding previews the appearance the application has now
    // (and stores that choice); leaving it gives the application back to
    // the desktop.
    void selectCategory(SettingsCategory category);

    // The window came on screen: a stored preview choice is kept, else the
    // current appearance is adopted without being stored; on Color coding
    // the preview is drawn again.
    void appeared();
    // The window left the screen: the application follows the desktop again.
    void disappeared();

    // The stored "quillory.copySound", "Tink" when none is stored.
    QString copySoundRaw() const;
    // Stores a different choice and plays it once; the current one does nothing.
    void pickCopySound(const QString& raw);

signals:
    void selectedCategoryChanged();

private:
    void applyPreview();
    void paletteChanged();

    Services services_;
    SettingsCategory selected_ = SettingsCategory::general;
    // The preview drawn while Color coding is shown; nothing otherwise.
    std::optional<bool> appliedPreviewIsDark_;
};
