// Counts in the program's texts are grouped the way the user's locale groups
// digits, wherever a count can run into the thousands.
#include "app/LibraryIOCoordinator.h"
#include "app/SnippetCardValues.h"
#include "panels/MCPSettingsPaneModel.h"
#include "sidebar/SidebarLabels.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Sets the locale counts are written in for as long as it lives.
class DefaultLocale {
public:
    // The member before_ is initialised ahead of this body, and a default-constructed QLocale
    // takes the default in force at that moment. So the old locale is already kept when setDefault
    // replaces it.
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    // Puts the former default back even when a test is left early, so later tests don't count in
    // German.
    ~DefaultLocale() { QLocale::setDefault(before_); }

private:
    QLocale before_;
};

} // namespace

TEST(LocaleCountsTest, CountsAreGroupedAsTheLocaleGroupsThem)
{
    struct Case {
        QLocale locale;
        const char* items;
        const char* moreLines;
        const char* restore;
        const char* served;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Restore 100,000 items",
         "View 99,997 more lines", "(1,200 folders, 34,000 lists, 100,000 snippets)",
         "Running · 12,345 requests served"},
        {QLocale(QLocale::German, QLocale::Germany), "Restore 100.000 items",
         "View 99.997 more lines", "(1.200 folders, 34.000 lists, 100.000 snippets)",
         "Running · 12.345 requests served"},
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop: the former default is back before the next case sets
        // its own.
        const DefaultLocale locale(c.locale);
        const std::string name = c.locale.name().toStdString();
        EXPECT_EQ(SidebarLabels::restoreItemsText(100000), QString::fromUtf8(c.items)) << name;
        EXPECT_EQ(CardContent::moreLinesText(99997), QString::fromUtf8(c.moreLines)) << name;
        // The three counts differ in size so that each shows its own grouping: 1200 reads 1,200 in
        // English and 1.200 in German. The message is searched for the bracketed part alone, which
        // leaves its other wording free to change.
        LibraryIOCoordinator::PendingRestore pending;
        pending.folders = 1200;
        pending.lists = 34000;
        pending.snippets = 100000;
        EXPECT_TRUE(pending.confirmationMessage().contains(QString::fromUtf8(c.restore))) << name;
        MCPServerController::Status running;
        running.kind = MCPServerController::Status::Kind::running;
        EXPECT_EQ(MCPSettingsPaneModel::chip(running, 12345).text, QString::fromUtf8(c.served))
            << name;
    }
}
