/*
 * Ties the application's appearance to the selected category and the palette store's preview flag,
 * and keeps the copy sound choice. selectCategory() and appeared() lead to applyPreview(), which
 * notes the flag it drew in appliedPreviewIsDark_. paletteChanged() compares the store with that
 * note. Leaving the category or the window clears it.
 */
#include "panels/SettingsViewState.h"

#include "delivery/CopySoundOption.h"
#include "editor/SyntaxPaletteStore.h"
#include "platform/Preferences.h"

SettingsViewState::SettingsViewState(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    connect(&services_.palette, &SyntaxPaletteStore::changed, this,
            &SettingsViewState::paletteChanged);
}

void SettingsViewState::selectCategory(SettingsCategory category)
{
    if (category == selected_)
        return;
    if (category == SettingsCategory::colorCoding) {
        // Stored before the pane counts as shown, so that the change is
        // previewed once, below.
        services_.palette.setSettingsPreviewIsDark(services_.effectiveAppearance() ==
                                                   ColorScheme::Dark);
        selected_ = category;
        applyPreview();
    } else {
        selected_ = category;
        appliedPreviewIsDark_.reset();
        services_.applyAppearance(std::nullopt);
    }
    emit selectedCategoryChanged();
}

void SettingsViewState::appeared()
{
    services_.palette.syncPreviewAppearance();
    // An empty note means no preview is in force, as after disappeared(); a filled one was already
    // drawn.
    if (selected_ == SettingsCategory::colorCoding && !appliedPreviewIsDark_)
        applyPreview();
}

void SettingsViewState::disappeared()
{
    appliedPreviewIsDark_.reset();
    services_.applyAppearance(std::nullopt);
}

QString SettingsViewState::copySoundRaw() const
{
    return services_.preferences.string(CopySoundOption::defaultsKey, QStringLiteral("Tink"));
}

void SettingsViewState::pickCopySound(const QString& raw)
{
    if (raw == copySoundRaw())
        return;
    services_.preferences.setValue(CopySoundOption::defaultsKey, raw);
    // A value that names no option is stored all the same, but plays nothing.
    if (const auto option = CopySoundOption::fromRawValue(raw))
        CopySoundOption::play(*option, services_.sound);
}

void SettingsViewState::applyPreview()
{
    const bool dark = services_.palette.settingsPreviewIsDark();
    // Noted before drawing, so that a palette signal raised meanwhile finds the flag already
    // matched.
    appliedPreviewIsDark_ = dark;
    services_.applyAppearance(dark ? ColorScheme::Dark : ColorScheme::Light);
}

void SettingsViewState::paletteChanged()
{
    // A palette change that leaves the flag equal to the note draws nothing.
    if (selected_ == SettingsCategory::colorCoding &&
        appliedPreviewIsDark_ != services_.palette.settingsPreviewIsDark())
        applyPreview();
}
