/*
 * Builds a popup of formatting commands from one static table. The constructor walks the table
 * once, turning icon entries into a row of small tool buttons and the others into full-width rows,
 * with a divider wherever the section changes. Each button keeps a copy of its entry's action and
 * hands it to the owner's callback when clicked. The buttons are also stored in table order, so a
 * button and its entry share an index.
 */
#include "editor/FormatPopover.h"
#include "platform/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Section = FormatPopover::Entry::Section;
using K = FormatAction::Kind;

// Set once on the popover and inherited by its children. The selector names the common base class,
// so it covers both the tool buttons and the push buttons.
const QString hoverStyle =
    QStringLiteral("QAbstractButton { border: none; border-radius: 4px; background: transparent; "
                   "text-align: left; }"
                   "QAbstractButton:hover { background: rgba(128, 128, 128, 20); }");

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setEnabled(false);
    return line;
}

} // namespace

const QList<FormatPopover::Entry>& FormatPopover::entries()
{
    // Trailing values left out of an entry take the defaults of the struct. Entries of one section
    // must stay together, because each change of section draws a divider, and the icons must come
    // directly before the paragraph styles for the icon row to get its stretch.
    static const QList<Entry> list = {
        {Section::icons,
         QStringLiteral("B"),
         {},
         QStringLiteral("Bold"),
         FormatAction::of(K::toggleBold),
         12,
         true},
        {Section::icons,
         QStringLiteral("I"),
         {},
         QStringLiteral("Italic"),
         FormatAction::of(K::toggleItalic),
         12},
        {Section::icons,
         QStringLiteral("</>"),
         {},
         QStringLiteral("Inline code"),
         FormatAction::of(K::toggleInlineCode),
         12},
        {Section::icons,
         QStringLiteral("\u21B6"),
         {},
         QStringLiteral("Undo"),
         FormatAction::of(K::undo),
         12},
        {Section::paragraph,
         {},
         QStringLiteral("Heading 1"),
         {},
         FormatAction::heading(1),
         22,
         true},
        {Section::paragraph,
         {},
         QStringLiteral("Heading 2"),
         {},
         FormatAction::heading(2),
         18,
         true},
        {Section::paragraph,
         {},
         QStringLiteral("Heading 3"),
         {},
         FormatAction::heading(3),
         15,
         true},
        {Section::paragraph,
         {},
         QStringLiteral("Heading 4"),
         {},
         FormatAction::heading(4),
         13,
         true},
        {Section::paragraph, {}, QStringLiteral("Body"), {}, FormatAction::of(K::setBody)},
        {Section::paragraph,
         {},
         QStringLiteral("Monospace"),
         {},
         FormatAction::of(K::setMonospace),
         13,
         false,
         true},
        {Section::lists,
         QStringLiteral("\u2022"),
         QStringLiteral("Bulleted List"),
         {},
         FormatAction::of(K::bulletedList)},
        {Section::lists,
         QStringLiteral("1."),
         QStringLiteral("Numbered List"),
         {},
         FormatAction::of(K::numberedList)},
        {Section::lists,
         QStringLiteral("\u2610"),
         QStringLiteral("Task List"),
         {},
         FormatAction::of(K::taskList)},
        {Section::lists,
         QStringLiteral("\u275D"),
         QStringLiteral("Block Quote"),
         {},
         FormatAction::of(K::blockQuote)},
        {Section::lists,
         QStringLiteral("\u2014"),
         QStringLiteral("Divider"),
         {},
         FormatAction::of(K::insertDivider)},
    };
    return list;
}

// The popup window type makes Qt close the popover when the user clicks outside it.
FormatPopover::FormatPopover(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(240);
    setStyleSheet(hoverStyle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);

    auto* iconRow = new QHBoxLayout;
    iconRow->setSpacing(6);
    layout->addLayout(iconRow);

    const QList<Entry>& list = entries();
    // Empty until the first entry has been handled, so no divider is drawn above the icons.
    std::optional<Section> previous;
    for (int i = 0; i < list.size(); ++i) {
        const Entry& entry = list[i];
        if (previous && *previous != entry.section) {
            // By the first paragraph entry all the icons are in the row. The stretch goes in front
            // of the last one: with four icons it takes index 3 and pushes Undo to the right edge.
            if (entry.section == Section::paragraph)
                iconRow->insertStretch(iconRow->count() - 1);
            layout->addSpacing(4);
            layout->addWidget(divider(this));
            layout->addSpacing(4);
        }
        previous = entry.section;

        QAbstractButton* button = nullptr;
        QFont font = this->font();
        font.setPointSizeF(Appearance::qtPointSize(entry.pointSize));
        font.setBold(entry.bold);
        if (entry.section == Section::icons) {
            auto* tool = new QToolButton(this);
            tool->setText(entry.glyph);
            tool->setToolTip(entry.help);
            tool->setAccessibleName(entry.help);
            tool->setFixedSize(28, 24);
            tool->setFont(font);
            iconRow->addWidget(tool);
            button = tool;
        } else {
            auto* push = new QPushButton(this);
            push->setFlat(true);
            // The push button has no text of its own, since the labels inside show it, so
            // assistive tools need the name set here.
            push->setAccessibleName(entry.title);
            push->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            auto* row = new QHBoxLayout(push);
            row->setContentsMargins(8, 4, 8, 4);
            row->setSpacing(8);
            // Entries without a glyph get no placeholder, so their titles start at the row's left
            // margin.
            if (!entry.glyph.isEmpty()) {
                auto* glyph = new QLabel(entry.glyph, push);
                glyph->setTextFormat(Qt::PlainText);
                glyph->setFixedWidth(18);
                glyph->setForegroundRole(QPalette::PlaceholderText);
                // The label lies on top of the button. Letting mouse events through keeps clicks
                // and the hover style working over it, and the title label needs the same.
                glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
                row->addWidget(glyph);
            }
            auto* title = new QLabel(entry.title, push);
            title->setTextFormat(Qt::PlainText);
            // Changes the family after size and weight are set, so both still apply to the title.
            if (entry.monospace)
                font.setFamilies({QStringLiteral("monospace")});
            title->setFont(font);
            title->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(title);
            row->addStretch(1);
            // A push button works out its size from its own text, which is empty here, and not
            // from the layout inside it. Without this minimum the 22 point heading could be cut
            // off.
            push->setMinimumHeight(row->sizeHint().height());
            layout->addWidget(push);
            button = push;
        }
        // The lambda captures a copy of the action, but reads the callback at click time, so the
        // owner can set it after construction. Clicks do nothing while it is unset.
        const FormatAction action = entry.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (onAction)
                onAction(action);
        });
        buttons_.append(button);
    }
}
