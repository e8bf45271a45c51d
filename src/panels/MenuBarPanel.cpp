/*
 * A popup whose recent rows are replaced as a whole while the lower part stays. rebuild runs at
 * construction, on the content's change signal and before each showing through popup, which then
 * sizes the panel and asks placement for its corner. Clicks go to the content, whose
 * dismissRequested hides the panel. recentRows_ holds only the current buttons; replaced ones live
 * on, hidden, until the event loop deletes them.
 */
#include "panels/MenuBarPanel.h"

#include "panels/MenuBarContent.h"
#include "panels/MenuRowButton.h"
#include "panels/ToneLabel.h"

#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

MenuBarPanel::MenuBarPanel(MenuBarContent& content, QWidget* parent)
    : QWidget(parent, Qt::Popup), content_(content), recents_(new QVBoxLayout),
      empty_(new ToneLabel(QStringLiteral("No recent snippets"), 13, TextTone::secondary, this)),
      search_(MenuRowButton::footer(QStringLiteral("magnifyingglass"), QStringLiteral("Search…"),
                                    this)),
      settings_(
          MenuRowButton::footer(QStringLiteral("gearshape"), QStringLiteral("Settings…"), this))
{
    setWindowTitle(QStringLiteral("Quillory recent snippets"));
    setFixedWidth(MenuBarContent::panelWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);
    recents_->setContentsMargins(0, 0, 0, 0);
    recents_->setSpacing(2);
    layout->addLayout(recents_);
    empty_->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(empty_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addSpacing(2);
    layout->addWidget(divider);
    layout->addSpacing(2);
    layout->addWidget(search_);
    layout->addWidget(settings_);

    connect(search_, &QAbstractButton::clicked, &content_, &MenuBarContent::chooseSearch);
    connect(settings_, &QAbstractButton::clicked, &content_, &MenuBarContent::chooseSettings);
    connect(&content_, &MenuBarContent::dismissRequested, this, &QWidget::hide);
    connect(&content_, &MenuBarContent::changed, this, &MenuBarPanel::rebuild);
    rebuild();
}

void MenuBarPanel::popup(const QRect& anchor)
{
    // The order matters: the rows decide the height, adjustSize applies it, and placement needs
    // the final size.
    rebuild();
    adjustSize();
    const QRect target = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    // No screen is found when the centre lies outside them all, so the primary one stands in.
    const QScreen* screen = QGuiApplication::screenAt(target.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    move(placement(target, size(), screen->availableGeometry()));
    show();
    raise();
    activateWindow();
}

QPoint MenuBarPanel::placement(const QRect& anchor, const QSize& size, const QRect& available)
{
    // QRect's bottom and right are the last pixels inside, hence each + 1. For a 24 × 24 icon at
    // (1800, 1056), an available area of 1920 × 1056 from the origin and a panel of 400 × 200,
    // below is 1080 and 1280 exceeds 1056, so y is 1056 - 200 = 856 and x is 1824 - 400 = 1424.
    const int below = anchor.bottom() + 1;
    const int y =
        below + size.height() <= available.bottom() + 1 ? below : anchor.top() - size.height();
    const int x = anchor.right() + 1 - size.width();
    // std::clamp needs a lower bound no greater than the upper one. The inner max ensures that for
    // a panel larger than the area, which then starts at the area's left or top edge.
    return {std::clamp(x, available.left(),
                       std::max(available.left(), available.right() + 1 - size.width())),
            std::clamp(y, available.top(),
                       std::max(available.top(), available.bottom() + 1 - size.height()))};
}

QList<MenuRowButton*> MenuBarPanel::rows() const
{
    return recentRows_ + QList<MenuRowButton*>{search_, settings_};
}

QString MenuBarPanel::emptyText() const
{
    // isHidden looks at the label's own state, so the answer also holds while the panel itself is
    // closed.
    return empty_->isHidden() ? QString() : empty_->text();
}

void MenuBarPanel::rebuild()
{
    // A row may be the one whose click brought the change: it goes later.
    for (MenuRowButton* old : std::as_const(recentRows_)) {
        // Hidden at once, so that the layout gives its place to the new rows before the deletion
        // happens.
        old->hide();
        old->deleteLater();
    }
    recentRows_.clear();
    const QList<MenuBarContent::RecentRow> recent = content_.recentRows();
    for (const MenuBarContent::RecentRow& row : recent) {
        MenuRowButton* button = MenuRowButton::recent(row.description, row.title, this);
        connect(button, &QAbstractButton::clicked, &content_,
                [content = &content_, id = row.id] { content->chooseRecent(id); });
        recents_->addWidget(button);
        recentRows_.append(button);
    }
    empty_->setVisible(recent.isEmpty());
}
