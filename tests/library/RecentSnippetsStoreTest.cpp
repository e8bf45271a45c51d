/*
 * Checks the recent-snippets store against in-memory preferences. One test seeds the stored value
 * directly and reads it through a new store. The other records through a store, then looks at its
 * list, its change signal and the text left in the preferences. Both work through the same key, so
 * reading and writing are held to one stored form.
 */
#include "library/RecentSnippetsStore.h"

#include "support/MemoryPreferences.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Pads n to twelve decimal digits as the last group, so idNumber(21) ends in 000000000021 and
// different small numbers give different valid identifiers.
QUuid idNumber(int n)
{
    return QUuid::fromString(
        QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

} // namespace

TEST(RecentSnippetsStoreTest, LoadsTheStoredListLeniently)
{
    struct Case {
        const char* label;
        QVariant stored;
        QList<QUuid> expected;
    };
    const QString a = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const QString b = QStringLiteral("0e984725-c51c-4bf4-9960-e1c80e27aba0");
    // A malformed string costs only its own entry, while one number among the strings empties the
    // whole result. The braced text is dropped but the nil text is kept, so a null QUuid alone
    // can't serve as the sign of a failed parse.
    const Case cases[] = {
        {"nothing stored", QVariant(), {}},
        {"malformed string between two",
         QStringList{a, QStringLiteral("not-a-uuid"), b},
         {QUuid::fromString(a), QUuid::fromString(b)}},
        {"braces and the nil text",
         QStringList{QLatin1Char('{') + a + QLatin1Char('}'),
                     QStringLiteral("00000000-0000-0000-0000-000000000000")},
         {QUuid()}},
        {"duplicates kept", QStringList{a, a}, {QUuid::fromString(a), QUuid::fromString(a)}},
        {"not a list of strings", QVariantList{QVariant(a), QVariant(5)}, {}},
        {"a number", QVariant(42), {}},
    };
    for (const Case& c : cases) {
        MemoryPreferences preferences;
        // An invalid QVariant marks the case where the key must stay unset.
        if (c.stored.isValid())
            preferences.setValue(RecentSnippetsStore::defaultsKey, c.stored);
        const RecentSnippetsStore store(preferences);
        EXPECT_EQ(store.recentIDs(), c.expected) << c.label;
    }
}

TEST(RecentSnippetsStoreTest, RecordingMovesToTheFrontKeepsTwentyAndPersists)
{
    MemoryPreferences preferences;
    RecentSnippetsStore store(preferences);
    QSignalSpy changed(&store, &RecentSnippetsStore::recentIDsChanged);

    for (int n = 1; n <= 21; ++n)
        store.record(idNumber(n));
    EXPECT_EQ(store.recentIDs().size(), 20);
    EXPECT_EQ(store.recentIDs().first(), idNumber(21));
    EXPECT_EQ(store.recentIDs().last(), idNumber(2)); // the first one fell off
    EXPECT_EQ(changed.count(), 21);

    // From position 10 to the front: the ones before it shift back by one.
    const QList<QUuid> before = store.recentIDs();
    // With 21 at the front, index 10 holds number 11.
    store.record(before[10]);
    QList<QUuid> expected = before;
    expected.move(10, 0);
    EXPECT_EQ(store.recentIDs(), expected);

    // Already first: same order, still notified and written.
    preferences.remove(RecentSnippetsStore::defaultsKey);
    // The key was just removed, so the list read back below can only come from this call.
    store.record(expected.first());
    EXPECT_EQ(store.recentIDs(), expected);
    EXPECT_EQ(changed.count(), 23);

    const QStringList stored = preferences.stringList(RecentSnippetsStore::defaultsKey);
    ASSERT_EQ(stored.size(), 20);
    EXPECT_EQ(stored.first(), expected.first().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(stored.first(), stored.first().toUpper());

    // A new store reads back the same list.
    EXPECT_EQ(RecentSnippetsStore(preferences).recentIDs(), expected);
}
