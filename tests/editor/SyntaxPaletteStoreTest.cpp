/*
 * Checks how the colour strengths and the preview setting are read from, migrated in and written
 * to preferences. Each test prepares an in-memory preference set, builds a store over it, and then
 * looks at both the store's values and the keys left behind. Looking at the keys matters because
 * some defaults are written out while others are merely returned.
 */
#include "editor/SyntaxPaletteStore.h"
#include "support/FixedAppearance.h"
#include "support/MemoryPreferences.h"

#include <gtest/gtest.h>

namespace {

const QString kProseDark = QStringLiteral("syntaxProseIntensityDark");
const QString kMigration = QStringLiteral("syntaxTextIntensityFullRangeMigration");
const FixedAppearance appearance;

} // namespace

TEST(SyntaxPaletteStoreTest, FreshInstallWritesTextDefaultsOnly)
{
    MemoryPreferences prefs;
    SyntaxPaletteStore store(prefs, appearance);
    // The palette strengths 0.4 and 0.8 are fallbacks: their keys stay absent, as checked below,
    // while the text strengths are written.
    EXPECT_EQ(store.palette(ColorScheme::Light), (SyntaxPalette{0.4, 0.65, 0.95}));
    EXPECT_EQ(store.palette(ColorScheme::Dark), (SyntaxPalette{0.8, 0.65, 0.85}));
    EXPECT_DOUBLE_EQ(prefs.value(QStringLiteral("syntaxDefaultTextIntensityDaylight")).toDouble(),
                     0.65);
    EXPECT_DOUBLE_EQ(prefs.value(kProseDark).toDouble(), 0.85);
    EXPECT_TRUE(prefs.boolean(kMigration));
    EXPECT_FALSE(prefs.contains(QStringLiteral("syntaxPaletteIntensityDaylight")));
    EXPECT_FALSE(prefs.contains(QStringLiteral("syntaxPaletteIntensityDark")));
}

TEST(SyntaxPaletteStoreTest, TextStrengthIsRescaledOnce)
{
    MemoryPreferences prefs;
    prefs.setValue(kProseDark, 0.5);
    // The temporary store is gone after this statement, so the second one starts from the
    // preferences alone. It must find 0.925 and leave it, not rescale it again.
    EXPECT_DOUBLE_EQ(SyntaxPaletteStore(prefs, appearance).proseIntensityDark(), 0.925);
    EXPECT_DOUBLE_EQ(prefs.value(kProseDark).toDouble(), 0.925);
    EXPECT_DOUBLE_EQ(SyntaxPaletteStore(prefs, appearance).proseIntensityDark(), 0.925);
}

TEST(SyntaxPaletteStoreTest, LegacyPaletteSettings)
{
    struct Case {
        const char* name;
        QString key;
        QVariant value;
        double daylight, dark;
        bool legacyKeyRemoved, newKeysWritten;
    };
    // A known palette name becomes one strength for both schemes, and a single strength is copied
    // to both after clamping, so 1.7 gives 1. An unknown name falls back to the defaults, and its
    // key is left in place with no new key written.
    const Case cases[] = {
        {"named palette", QStringLiteral("syntaxPalette"), QStringLiteral("P3 Soft"), 0.75, 0.75,
         true, true},
        {"unknown name", QStringLiteral("syntaxPalette"), QStringLiteral("Sepia"), 0.4, 0.8, false,
         false},
        {"single strength", QStringLiteral("syntaxPaletteIntensity"), 1.7, 1, 1, true, true},
    };
    for (const Case& c : cases) {
        MemoryPreferences prefs;
        prefs.setValue(c.key, c.value);
        SyntaxPaletteStore store(prefs, appearance);
        EXPECT_DOUBLE_EQ(store.paletteIntensityDaylight(), c.daylight) << c.name;
        EXPECT_DOUBLE_EQ(store.paletteIntensityDark(), c.dark) << c.name;
        EXPECT_EQ(!prefs.contains(c.key), c.legacyKeyRemoved) << c.name;
        EXPECT_EQ(prefs.contains(QStringLiteral("syntaxPaletteIntensityDark")), c.newKeysWritten)
            << c.name;
    }
}

TEST(SyntaxPaletteStoreTest, StoredValuesAreClampedWhenRead)
{
    MemoryPreferences prefs;
    prefs.setValue(QStringLiteral("syntaxPaletteIntensityDark"), 3.0);
    // Marks the rescaling as done, so that the -1 below reaches the clamp unchanged.
    prefs.setValue(kMigration, true);
    prefs.setValue(kProseDark, -1.0);
    SyntaxPaletteStore store(prefs, appearance);
    EXPECT_DOUBLE_EQ(store.paletteIntensityDark(), 1.0);
    // No daylight value was stored, so this is the default, not a clamped number.
    EXPECT_DOUBLE_EQ(store.paletteIntensityDaylight(), 0.4);
    EXPECT_DOUBLE_EQ(store.proseIntensityDark(), 0.0);
}

TEST(SyntaxPaletteStoreTest, SettersClampAndWrite)
{
    MemoryPreferences prefs;
    SyntaxPaletteStore store(prefs, appearance);
    int changes = 0;
    QObject::connect(&store, &SyntaxPaletteStore::changed, [&] { ++changes; });
    store.setPaletteIntensityDark(1.7);
    EXPECT_DOUBLE_EQ(store.paletteIntensityDark(), 1.0);
    EXPECT_DOUBLE_EQ(prefs.value(QStringLiteral("syntaxPaletteIntensityDark")).toDouble(), 1.0);
    store.setPaletteIntensityDark(-0.2);
    EXPECT_DOUBLE_EQ(store.paletteIntensityDark(), 0.0);
    store.setPaletteIntensityDaylight(0.1);
    // True selects the dark values: dark returns to 0.8 while the 0.1 just set for daylight
    // survives.
    store.resetToDefaults(true);
    EXPECT_DOUBLE_EQ(store.paletteIntensityDark(), 0.8);
    EXPECT_DOUBLE_EQ(store.paletteIntensityDaylight(), 0.1);
    // Three setters and one reset make four calls, so at least one of them signals more than once.
    // The lower bound leaves the exact number open.
    EXPECT_GE(changes, 6);
}

TEST(SyntaxPaletteStoreTest, PreviewAppearanceFollowsSystemUntilStored)
{
    MemoryPreferences prefs;
    // Changed while the store is in use, so it is declared first and outlives the store.
    FixedAppearance desktop(ColorScheme::Light);
    SyntaxPaletteStore store(prefs, desktop);
    EXPECT_FALSE(store.settingsPreviewIsDark());
    desktop.set(ColorScheme::Dark);
    // The store takes up the new appearance at this call, and following the system must not write
    // the key.
    store.syncPreviewAppearance();
    EXPECT_TRUE(store.settingsPreviewIsDark());
    EXPECT_FALSE(prefs.contains(QStringLiteral("settingsColorsPreviewIsDark")));
    store.setSettingsPreviewIsDark(false);
    // The fallback is true, so a key that was not written would fail here.
    EXPECT_FALSE(prefs.boolean(QStringLiteral("settingsColorsPreviewIsDark"), true));
    // The desktop is still dark, yet the stored choice wins.
    store.syncPreviewAppearance();
    EXPECT_FALSE(store.settingsPreviewIsDark());
}
