// The Bin's list and the drawing of its rows.
#include "sidebar/BinListView.h"

#include "sidebar/BinController.h"
#include "sidebar/BinRowsModel.h"
#include "sidebar/SelectionShape.h"
#include "sidebar/SidebarIcons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>

namespace {

using Kind = BinRowsModel::Kind;

// Lightness runs from 0 to 255, so a window colour of 127 counts as dark and one of 128 as light.
// The selection fill and the text on it both ask this, which keeps them in step.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// The Bin's selection fill: the platform's unemphasized selection colour in an
// inactive window, else blue (light) or dark grey (dark).
QColor rowHighlightColor(const QWidget* widget)
{
    if (!widget->isActiveWindow())
        return SelectionShape::unemphasizedSelection(widget->palette());
    return isDark(widget->palette()) ? QColor(57, 58, 58) : QColor(10, 126, 247);
}

// The text of a selected row, chosen under the same two conditions as the fill in
// rowHighlightColor: white goes only with the blue of an active, light window, and the grey and
// unemphasized fills keep the ordinary text colour. A change to the conditions in one function has
// to be made in the other.
QColor rowTextColor(const QWidget* widget)
{
    if (widget->isActiveWindow() && !isDark(widget->palette()))
        return Qt::white;
    return widget->palette().color(QPalette::WindowText);
}

QColor secondary(const QWidget* widget)
{
    QColor colour = widget->palette().color(QPalette::WindowText);
    // Being translucent, the colour blends with whatever was painted below it, so it must be drawn
    // after the row's fill.
    colour.setAlphaF(0.55f);
    return colour;
}

// The popover's small texts, given in the sizes of a 13-point system font and
// scaled to the desktop's own default size.
QFont sizedFont(int pointSize, bool semibold = false)
{
    QFont font = QApplication::font();
    // With a default of 10.4 points, a size of 10 becomes 10.4 * 10 / 13 = 8 points.
    font.setPointSizeF(font.pointSizeF() * pointSize / 13.0);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// The height a label of one line takes in a font: what the rows are laid
// out from, so that they stand as a column of labels would.
int lineHeight(const QFont& font)
{
    // The text has a capital and a descender, but the height comes from the label's size hint, not
    // from the drawn glyphs. This builds a widget for each call, which is why the delegate keeps
    // its Metrics instead of measuring for each row.
    QLabel label(QStringLiteral("Ag"));
    label.setFont(font);
    return label.sizeHint().height();
}

// Heights and insets of the rows: a row is inset 5 above and below and 8 on
// each side; its lead part is 12 wide and its icon 18, 6 apart.
struct Metrics {
    // Only the title follows the given font; the other heights come from the application's font
    // through sizedFont. The 2 added to a section and the 4 added to an empty row are the gaps
    // that paint() leaves below and above those texts, so both places must change together.
    explicit Metrics(const QFont& font)
        : title(lineHeight(font)), subtitle(lineHeight(sizedFont(10))),
          section(lineHeight(sizedFont(10, true)) + 2), empty(lineHeight(sizedFont(11)) + 4)
    {
    }
    int row(bool withSubtitle) const
    {
        // The 10 is the inset of 5 above and 5 below, and 16 is the icon's height, below which the
        // content never shrinks. With a title of 17 and a subtitle of 13, a row is 27 high without
        // the subtitle and 10 + 17 + 1 + 13 = 41 with it.
        return 10 + std::max(16, withSubtitle ? title + 1 + subtitle : title);
    }
    int title;
    int subtitle;
    int section;
    int empty;
    static constexpr int divider = 4 + 3 + 4;
};

// Measures and paints the rows. Sizes come from one cached Metrics, which contentHeight() reads
// too, so the height the popover is told and the rows as laid out rest on the same numbers. The
// icons are held by reference and must outlive the delegate.
class BinRowDelegate final : public QStyledItemDelegate {
public:
    BinRowDelegate(SidebarIcons& icons, QWidget* view) : QStyledItemDelegate(view), icons_(icons) {}

    const Metrics& metrics(const QWidget* view) const
    {
        // Measured on first use and again whenever the view's font differs from the one last
        // measured. The cache is mutable because sizeHint() and paint() are const. A returned
        // reference shows the new values after a font change, as the object is replaced in place.
        if (!metrics_ || font_ != view->font()) {
            font_ = view->font();
            metrics_.emplace(font_);
        }
        return *metrics_;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the height is meaningful: the width is given as 0, and rowRect() takes a row's
        // width from the viewport.
        const Metrics& m = metrics(option.widget);
        switch (static_cast<Kind>(index.data(BinRowsModel::kindRole).toInt())) {
        case Kind::divider:
            return {0, Metrics::divider};
        case Kind::sectionTitle:
            return {0, m.section};
        case Kind::empty:
            return {0, m.empty};
        default:
            // A subtitle makes any entry row taller here, while contentHeight() adds that height
            // only for snippetsWithSubtitle(). The two agree as long as snippets alone carry
            // subtitles.
            return {0, m.row(!index.data(BinRowsModel::subtitleRole).toString().isEmpty())};
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QWidget* view = option.widget;
        // The same band between the side insets that rowAt() accepts clicks in and rowRect()
        // reports.
        const QRect r =
            option.rect.adjusted(BinListView::leftInset, 0, -BinListView::rightInset, 0);
        const auto kind = static_cast<Kind>(index.data(BinRowsModel::kindRole).toInt());
        const QString text = index.data(Qt::DisplayRole).toString();
        switch (kind) {
        case Kind::divider: {
            QStyleOptionFrame line;
            line.initFrom(view);
            // The 4 above and the height of 3 are the first two parts of Metrics::divider; the
            // last 4 stay blank below the line.
            line.rect = QRect(r.x(), r.y() + 4, r.width(), 3);
            line.frameShape = QFrame::HLine;
            line.lineWidth = 1;
            line.midLineWidth = 0;
            line.state |= QStyle::State_Sunken;
            view->style()->drawControl(QStyle::CE_ShapedFrame, &line, painter, view);
            return;
        }
        case Kind::sectionTitle:
            drawText(painter, view, r.adjusted(8, 0, 0, -2), sizedFont(10, true), secondary(view),
                     text);
            return;
        case Kind::empty:
            drawText(painter, view, r.adjusted(8, 4, 0, 0), sizedFont(11), secondary(view), text);
            return;
        default:
            break;
        }

        const bool child = index.data(BinRowsModel::childRole).toBool();
        const bool selected = index.data(BinRowsModel::selectedRole).toBool();
        if (selected) {
            // The painter is shared by all rows, so antialiasing is undone again before the icons
            // and texts are drawn.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            // A free edge gets corners of radius 6 and a joined edge square ones. In a run of
            // three selected rows the first has 6 and 0, the middle 0 and 0 and the last 0 and 6,
            // so the fills meet as one shape.
            const qreal top = index.data(BinRowsModel::topFreeRole).toBool() ? 6 : 0;
            const qreal bottom = index.data(BinRowsModel::bottomFreeRole).toBool() ? 6 : 0;
            painter->fillPath(SelectionShape::roundedRect(QRectF(r), top, bottom),
                              rowHighlightColor(view));
            painter->restore();
        }

        // Each level of nesting moves an entry 8 to the right: depth 2 gives 2 * 8 + 4 = 20.
        // Snippets stay at 4 without asking for a depth.
        const int inset =
            kind == Kind::snippet ? 4 : index.data(BinRowsModel::depthRole).toInt() * 8 + 4;
        const QRect content = r.adjusted(8 + inset, 5, -8, -5);
        QString lead;
        if (kind == Kind::folder)
            lead = index.data(BinRowsModel::expandedRole).toBool()
                       ? QStringLiteral("chevron.down")
                       : QStringLiteral("chevron.right");
        const QString symbol = kind == Kind::folder   ? QStringLiteral("folder")
                               : kind == Kind::prompt ? QStringLiteral("list.bullet")
                                                      : QStringLiteral("doc.text");
        // Only folders have a chevron, but its 12 and the gap of 6 are kept free in other rows
        // too, so icons of the same inset line up.
        if (!lead.isEmpty())
            drawIcon(painter, view, QRect(content.x(), content.y(), 12, content.height()), lead,
                     10);
        drawIcon(painter, view, QRect(content.x() + 18, content.y(), 18, content.height()), symbol,
                 16);

        // The texts start after 12 + 6 + 18 + 6 = 42. QRect::right() is x + width - 1, hence 41 in
        // the width: content at x 20 and 200 wide has its right at 219, and the texts run from 62,
        // 158 wide, to 219 as well.
        const QRect texts(content.x() + 42, content.y(), content.right() - content.x() - 41,
                          content.height());
        // Being a child wins over being selected, so what a trashed folder holds stays muted.
        const QColor colour = child      ? secondary(view)
                              : selected ? rowTextColor(view)
                                         : view->palette().color(QPalette::WindowText);
        const QString subtitle = index.data(BinRowsModel::subtitleRole).toString();
        if (subtitle.isEmpty()) {
            drawText(painter, view, texts, view->font(), colour, text);
            return;
        }
        const Metrics& m = metrics(view);
        drawText(painter, view, QRect(texts.x(), texts.y(), texts.width(), m.title), view->font(),
                 colour, text);
        // On a selected row the subtitle takes the title's colour, since the muted one is mixed
        // from the window's text colour and not from the one that suits the fill.
        drawText(painter, view,
                 QRect(texts.x(), texts.y() + m.title + 1, texts.width(), m.subtitle),
                 sizedFont(10), selected ? colour : secondary(view), subtitle);
    }

private:
    // As a label draws its one line: from the left, centred in its height,
    // cut at its tail.
    static void drawText(QPainter* painter, const QWidget* view, const QRect& rect,
                         const QFont& font, const QColor& colour, const QString& text)
    {
        painter->save();
        painter->setFont(font);
        // drawItemText() takes its colour from a palette role, so the wanted colour is put into a
        // copy of the view's palette.
        QPalette palette = view->palette();
        palette.setColor(QPalette::WindowText, colour);
        // The style does not shorten text itself. In a narrow view a deeply nested row can leave a
        // negative width, which is raised to 0.
        const QString shown =
            QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, rect.width()));
        view->style()->drawItemText(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, palette, true,
                                    shown, QPalette::WindowText);
        painter->restore();
    }

    void drawIcon(QPainter* painter, const QWidget* view, const QRect& rect, const QString& symbol,
                  int size) const
    {
        view->style()->drawItemPixmap(painter, rect, Qt::AlignCenter,
                                      icons_.icon(symbol).pixmap(size, size));
    }

    SidebarIcons& icons_;
    mutable QFont font_;
    mutable std::optional<Metrics> metrics_;
};

} // namespace

BinListView::BinListView(BinController& bin, BinRowsModel& rows, SidebarIcons& icons,
                         MenuMaker makeMenu, QWidget* parent)
    : QListView(parent), bin_(bin), rows_(rows), makeMenu_(std::move(makeMenu))
{
    setModel(&rows_);
    // The view does not take ownership of a delegate; it is freed because the view is its parent.
    // The model likewise stays the caller's and, as the controller does, must outlive the view.
    setItemDelegate(new BinRowDelegate(icons, this));
    // The selection lives in the BinController and reaches the drawing through the model's roles,
    // so Qt's own selection is switched off to leave a single one.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Dividers, titles and rows with a subtitle differ in height; uniform sizes would let the view
    // apply one row's height to all.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setMouseTracking(false);
    // The popover's own background shows through, as under a column of labels.
    viewport()->setAutoFillBackground(false);
    // The space above and below lies outside the viewport, so it does not scroll with the rows,
    // and contentHeight() has to add it back.
    setViewportMargins(0, verticalInset, 0, verticalInset);
}

int BinListView::contentHeight() const
{
    // The cast relies on the delegate set in the constructor; a delegate of another type must not
    // be installed.
    const Metrics& m = static_cast<BinRowDelegate*>(itemDelegate())->metrics(this);
    const int entries =
        rows_.count(Kind::folder) + rows_.count(Kind::prompt) + rows_.count(Kind::snippet);
    // Worked out from the model's counts, without visiting rows. With row heights of 27 and 41,
    // two folders, three snippets of which one has a subtitle, and one divider give 12 + 4 * 27 +
    // 41 + 11 = 172.
    return 2 * verticalInset + (entries - rows_.snippetsWithSubtitle()) * m.row(false) +
           rows_.snippetsWithSubtitle() * m.row(true) + rows_.count(Kind::divider) * m.divider +
           rows_.count(Kind::sectionTitle) * m.section + rows_.count(Kind::empty) * m.empty;
}

QRect BinListView::rowRect(const TrashSelection& entry) const
{
    const std::optional<int> row = rows_.rowOf(entry);
    if (!row)
        return {};
    // The position follows the scrolling, so a row scrolled out of sight gives a rectangle outside
    // the viewport, not an empty one.
    const QRect r = visualRect(rows_.index(*row));
    return QRect(leftInset, r.y(), viewport()->width() - leftInset - rightInset, r.height());
}

std::optional<int> BinListView::rowAt(const QPoint& point) const
{
    // In a viewport 300 wide, x from 12 to 285 hits a row, exactly the span rowRect() gives. Below
    // the last row indexAt() finds nothing.
    if (point.x() < leftInset || point.x() >= viewport()->width() - rightInset)
        return std::nullopt;
    const QModelIndex index = indexAt(point);
    return index.isValid() ? std::optional(index.row()) : std::nullopt;
}

void BinListView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<int> row = rowAt(event->position().toPoint());
    const std::optional<TrashSelection> entry = row ? rows_.entryAt(*row) : std::nullopt;
    if (!entry)
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Tested before the modifiers, so Ctrl and Shift make no difference on a child row and it
    // never enters the selection.
    if (rows_.isChildAt(*row)) {
        // What a trashed folder holds is shown, not acted on; its folders open.
        if (entry->kind == TrashSelection::Kind::folder)
            bin_.toggleTrashFolderExpansion(entry->id);
        return;
    }
    // Ctrl is asked first, so Ctrl and Shift together toggle the entry and do not extend.
    if (modifiers & Qt::ControlModifier) {
        bin_.toggleTrashItem(*entry);
    } else if (modifiers & Qt::ShiftModifier) {
        bin_.extendTrashSelection(*entry);
    } else {
        // Opening or closing the folder can shift the rows, so from here on the copied entry is
        // used and not the row number.
        if (entry->kind == TrashSelection::Kind::folder)
            bin_.toggleTrashFolderExpansion(entry->id);
        bin_.selectTrashItem(*entry);
    }
}

// A press does all a row does: the list has no selection of its own to drag
// out, and a double click is two clicks.
void BinListView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void BinListView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void BinListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event instead of a press. Without
    // passing it on, a quick second click on a folder would not close it again.
    mousePressEvent(event);
}

void BinListView::contextMenuEvent(QContextMenuEvent* event)
{
    const std::optional<int> row = rowAt(event->pos());
    const std::optional<TrashSelection> entry = row ? rows_.entryAt(*row) : std::nullopt;
    // An empty maker is allowed and means no menus; calling it would throw.
    if (!entry || rows_.isChildAt(*row) || !makeMenu_)
        return;
    QMenu* menu = makeMenu_(*entry, this);
    // popup() returns at once, so the menu has to outlive this call. It deletes itself when
    // closed; otherwise menus would pile up as children of the view until the view goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// The popover has no keyboard handling of its own; keys go on to it.
void BinListView::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}
