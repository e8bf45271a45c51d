// The whole preview pipeline on one snippet with prose, Markdown, tokens and
// a python and a bash fence, in light and dark: the colours of the runs, and
// the colours that actually reach the screen. Set QUILLORY_SCREENSHOT_DIR to
// keep the grabbed images.
#include "ColorTestSupport.h"

#include "editor/DisplayCache.h"
#include "editor/PreviewCache.h"
#include "editor/SharedHighlighter.h"
#include "editor/SnippetHighlightedPreviewView.h"
#include "editor/SyntaxColoring.h"
#include "support/MemoryClipboard.h"
#include "support/TestEnvironment.h"
#include "support/TestHighlighter.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace SnippetHighlightedPreview;

namespace {

// The second token has an argument and a modifier, and the text outside the fences has a heading,
// bold words and a list item, so one rendering passes through Markdown, token and code colouring.
const QString kSnippet = QStringLiteral("# Deploy\n"
                                        "Ship **now** for {{client}} on {{date(iso) | upper}}:\n"
                                        "```python\n"
                                        "def ship(n):\n"
                                        "    return n\n"
                                        "```\n"
                                        "```bash\n"
                                        "cd /srv && make deploy\n"
                                        "```\n"
                                        "- done");

// Each colour pair holds the starting colour and the target it is blended towards by the palette's
// intensity. The tests compute their expected colours from these pairs, so a changed scheme colour
// must be changed here too.
struct SchemeCase {
    ColorScheme scheme;
    SyntaxPalette palette; // the default strengths of the scheme
    unsigned keywordSource;
    DisplayColor keywordTarget;
    DisplayColor shellCommand;
    DisplayColor shellTarget;
    DisplayColor braces;
    DisplayColor bracesTarget;
    const char* name;
};

const SchemeCase kSchemes[] = {
    {ColorScheme::Dark,
     {0.8, 0.65, 0.85},
     0xC678DD,
     DisplayColor::p3(0.85, 0.45, 1.0),
     DisplayColor::srgb(0.4, 0.7, 1.0),
     DisplayColor::p3(0.4, 0.7, 1.0),
     DisplayColor::srgb(0.95, 0.55, 0.75),
     DisplayColor::p3(1.0, 0.52, 0.92),
     "dark"},
    {ColorScheme::Light,
     {0.4, 0.65, 0.95},
     0xA626A4,
     DisplayColor::p3(0.85, 0.45, 1.0),
     DisplayColor::srgb(0.1, 0.35, 0.85),
     DisplayColor::p3(0.4, 0.7, 1.0),
     DisplayColor::srgb(0.72, 0.25, 0.52),
     DisplayColor::p3(0.95, 0.35, 0.88),
     "light"},
};

// Runs the stages in order without a widget: the highlighter makes the base, renderBase applies
// the palette, and styledPreviewText rewrites the Markdown. Calling result() blocks until the
// highlighter has answered, and the optional it returns is dereferenced unchecked, so a dropped
// request must not reach this point.
StyledText rendered(const SchemeCase& c)
{
    const auto base = testHighlighter()
                          .highlightedText(kSnippet, c.scheme, 15, c.palette.proseIntensity)
                          .result();
    return styledPreviewText(renderBase(*base, c.palette, c.scheme));
}

} // namespace

TEST(PreviewPipelineTest, RunsCarryThePaletteColoursInBothSchemes)
{
    for (const SchemeCase& c : kSchemes) {
        SCOPED_TRACE(c.name);
        const StyledText text = rendered(c);
        // Fence lines, the heading mark, the asterisks and the list dash are gone, while tokens
        // keep their braces, argument and modifier. The later searches use this rewritten text,
        // not the snippet.
        EXPECT_EQ(text.text(), QStringLiteral("Deploy\nShip now for {{client}} on {{date(iso) | "
                                              "upper}}:\ndef ship(n):\n    return n\ncd /srv && "
                                              "make deploy\n• done"));
        const DisplayColor prose = SyntaxPalette::proseColor(c.scheme, c.palette.proseIntensity);
        EXPECT_TRUE(colorNear(colorOf(text, QStringLiteral("Deploy")), prose));
        // A first-level heading over 15-point prose becomes 24 points and bold.
        EXPECT_EQ(text.styleAt(0).font, (FontStyle{false, 24, true, false}));
        EXPECT_TRUE(text.styleAt(text.text().indexOf(QStringLiteral("now"))).font.bold);
        EXPECT_TRUE(colorNear(colorOf(text, QStringLiteral("def")),
                              SyntaxPalette::blend(DisplayColor::hex(c.keywordSource),
                                                   c.keywordTarget, c.palette.intensity)));
        EXPECT_TRUE(
            colorNear(colorOf(text, QStringLiteral("cd")),
                      SyntaxPalette::blend(c.shellCommand, c.shellTarget, c.palette.intensity)));
        // The first character of the searched text decides the colour, so this reads an opening
        // brace and not the name after it.
        EXPECT_TRUE(colorNear(colorOf(text, QStringLiteral("{{client")),
                              SyntaxPalette::blend(c.braces, c.bracesTarget, c.palette.intensity)));
        const auto [from, to] = SyntaxPalette::basePair(c.scheme);
        // The parenthesis belongs to no keyword, so it shows the default code colour, which is
        // blended by its own intensity and not by the one used for keywords.
        EXPECT_TRUE(colorNear(colorOf(text, QStringLiteral("(n)")),
                              SyntaxPalette::blend(from, to, c.palette.defaultTextIntensity)));
        EXPECT_TRUE(text.styleAt(text.text().indexOf(QStringLiteral("def"))).font.monospaced);
        EXPECT_EQ(text.lineSpacing, 7.0);
    }
}

TEST(PreviewPipelineTest, ThePreviewDrawsThoseColours)
{
    // Drops renderings left in this highlighter by earlier use, so the view cannot simply show one
    // of those.
    testHighlighter().previewCache().clear();
    for (const SchemeCase& c : kSchemes) {
        SCOPED_TRACE(c.name);
        MemoryClipboard clipboard;
        View view(testHighlighter(), clipboard);
        // Only the width matters at first; the height of 10 is replaced once the text is there and
        // heightForWidth can answer for it.
        view.resize(520, 10);
        view.setInputs({{kSnippet, c.palette, c.scheme, 15, std::nullopt, std::nullopt}, 0, false});
        // A preliminary text may not have its final colours yet, so both the image and the
        // expected colours are taken after this wait.
        testenv::waitFor([&] { return !view.isPreliminary() && !view.shownText().isEmpty(); });
        view.resize(520, view.heightForWidth(520));
        QImage image(view.size(), QImage::Format_RGB32);
        // A new QImage has undefined pixels, and the render call below leaves out the window
        // background, so the backdrop of the scheme has to be painted here.
        image.fill(c.scheme == ColorScheme::Dark ? QColor(0x28, 0x2c, 0x34) : QColor(Qt::white));
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        if (const QByteArray out = qgetenv("QUILLORY_SCREENSHOT_DIR"); !out.isEmpty())
            image.save(QString::fromLocal8Bit(out) + QStringLiteral("/preview-") +
                       QLatin1String(c.name) + QStringLiteral(".png"));

        // Some glyph pixels of the keyword and of the shell command are drawn in
        // exactly their run colours.
        const StyledText text = view.shownText();
        for (const char* needle : {"def", "cd"}) {
            // The expected colour comes from the view's own text. The test above ties run colours
            // to the palette, and this one ties them to the pixels.
            const QColor want = colorOf(text, QString::fromLatin1(needle))->toQColor();
            bool found = false;
            for (int y = 0; y < image.height() && !found; ++y) {
                for (int x = 0; x < image.width() && !found; ++x) {
                    const QColor px = image.pixelColor(x, y);
                    // Each channel may be off by two levels, so a wanted 200 accepts 198 to 202.
                    // Smoothed glyph edges mix with the backdrop, which is why one matching pixel
                    // is enough.
                    found = std::abs(px.red() - want.red()) <= 2 &&
                            std::abs(px.green() - want.green()) <= 2 &&
                            std::abs(px.blue() - want.blue()) <= 2;
                }
            }
            EXPECT_TRUE(found) << needle << " " << want.name().toStdString();
        }
    }
}
