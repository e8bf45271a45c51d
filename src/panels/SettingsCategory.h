// The four categories of the Settings window, in the order its bar shows
// them, with each one's bar label and symbol.
#pragma once

#include <QString>

#include <array>
#include <optional>

enum class SettingsCategory { general, colorCoding, data, integrations };

namespace SettingsCategories {

const std::array<SettingsCategory, 4>& allCases();
// "General", "Color coding", "Data", "Integrations": also the accessible name
// of the category's button.
QString rawValue(SettingsCategory category);
// Exactly one of the four raw values, case included.
std::optional<SettingsCategory> fromRawValue(const QString& raw);
// "General", "Colors", "Data", "Integrations".
QString barLabel(SettingsCategory category);
// The symbol name of the category's button.
QString barSymbol(SettingsCategory category);

} // namespace SettingsCategories
