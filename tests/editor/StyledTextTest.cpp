#include "ColorTestSupport.h"

#include "editor/StyledText.h"

#include <QRandomGenerator>

namespace {

// A per-character model of a styled text, checked against StyledText's runs.
void expectSameAsModel(const StyledText& text, const QString& chars,
                       const std::vector<TextStyle>& styles)
{
    ASSERT_EQ(text.text(), chars);
    qsizetype covered = 0;
    for (size_t r = 0; r < text.runs().size(); ++r) {
        const StyledText::Run& run = text.runs()[r];
        ASSERT_EQ(run.start, covered);
        ASSERT_GT(run.length, 0);
        if (r > 0) {
            ASSERT_FALSE(text.runs()[r - 1].style == run.style) << "runs not merged";
        }
        for (qsizetype i = run.start; i < run.end(); ++i)
            ASSERT_EQ(styles[size_t(i)], run.style) << i;
        covered = run.end();
    }
    ASSERT_EQ(covered, chars.size());
}

} // namespace

TEST(StyledTextTest, EditsKeepRunsContiguousAndMerged)
{
    QRandomGenerator random(7);
    TextStyle base;
    StyledText text(QString(40, u'a'), base);
    QString chars(40, u'a');
    std::vector<TextStyle> styles(40, base);
    for (int step = 0; step < 400; ++step) {
        const qsizetype at = random.bounded(int(chars.size() + 1));
        const qsizetype length = random.bounded(8);
        TextStyle style;
        style.foreground = DisplayColor::p3(random.bounded(3), 0, 0);
        if (step % 5 == 4) {
            const qsizetype cut = std::min(length, chars.size() - at);
            const QString inserted(random.bounded(4), u'b');
            text.replace({at, length}, inserted, style);
            chars.replace(at, cut, inserted);
            styles.erase(styles.begin() + at, styles.begin() + at + cut);
            styles.insert(styles.begin() + at, inserted.size(), style);
        } else {
            text.setForeground({at, length}, *style.foreground);
            for (qsizetype i = at; i < std::min(at + length, chars.size()); ++i)
                styles[size_t(i)].foreground = style.foreground;
        }
        SCOPED_TRACE(step);
        expectSameAsModel(text, chars, styles);
        if (HasFatalFailure())
            return;
    }
}
