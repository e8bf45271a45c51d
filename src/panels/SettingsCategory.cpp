/*
 * Ties the Settings categories to their strings: a raw name that can be read back into a category,
 * a shorter label for the bar and a symbol name. The reverse lookup goes through the list of cases
 * and compares raw names, so it needs no second table to be kept in step.
 */
#include "panels/SettingsCategory.h"

namespace SettingsCategories {

const std::array<SettingsCategory, 4>& allCases()
{
    // The order counts beyond the bar: SettingsView turns a category's position here into a page
    // index, so colorCoding at position 1 needs its pane added second.
    static const std::array<SettingsCategory, 4> cases{
        SettingsCategory::general, SettingsCategory::colorCoding, SettingsCategory::data,
        SettingsCategory::integrations};
    return cases;
}

QString rawValue(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general:
        return QStringLiteral("General");
    case SettingsCategory::colorCoding:
        return QStringLiteral("Color coding");
    case SettingsCategory::data:
        return QStringLiteral("Data");
    case SettingsCategory::integrations:
        return QStringLiteral("Integrations");
    }
    return {};
}

std::optional<SettingsCategory> fromRawValue(const QString& raw)
{
    for (SettingsCategory category : allCases()) {
        if (rawValue(category) == raw)
            return category;
    }
    return std::nullopt;
}

QString barLabel(SettingsCategory category)
{
    return category == SettingsCategory::colorCoding ? QStringLiteral("Colors")
                                                     : rawValue(category);
}

QString barSymbol(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general:
        return QStringLiteral("gearshape");
    case SettingsCategory::colorCoding:
        return QStringLiteral("paintpalette");
    case SettingsCategory::data:
        return QStringLiteral("externaldrive");
    case SettingsCategory::integrations:
        return QStringLiteral("puzzlepiece.extension");
    }
    return {};
}

} // namespace SettingsCategories
