/*
 * Stacks notes as rows in a strip that shows itself only while it has some. add() builds a row,
 * and both its OK button and withdraw() end in remove(). Rows are deleted late, so count_, not the
 * child widgets, says how many notes stand; it is updated before changed() goes out, so that
 * isEmpty() is right in the slots.
 */
#include "app/WindowNotes.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const titleProperty = "noteTitle";

// Runs `seen` the first time the widget it watches is painted.
class FirstPaint : public QObject {
public:
    // A child of the widget, so a note removed before its first paint takes the callback with it,
    // unrun.
    FirstPaint(QWidget* widget, std::function<void()> seen)
        : QObject(widget), seen_(std::move(seen))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && seen_) {
            watched->removeEventFilter(this);
            // Emptied before the call, so that it runs once even if it brings on another paint.
            std::exchange(seen_, {})();
        }
        return false;
    }

private:
    std::function<void()> seen_;
};

} // namespace

WindowNotes::WindowNotes(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WindowNotes"));
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(8, 6, 8, 6);
    setVisible(false);
}

void WindowNotes::add(const QString& title, const QString& message, std::function<void()> seen)
{
    auto* row = new QWidget(this);
    // Kept unescaped, since withdraw() compares it with the title as given.
    row->setProperty(titleProperty, title);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The message names files: escaped, never read as markup; its lines stay.
    auto* text =
        new QLabel(QStringLiteral("<b>%1</b><br>%2")
                       .arg(title.toHtmlEscaped(),
                            message.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))),
                   row);
    text->setObjectName(QStringLiteral("WindowNoteText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Its paths can be selected and copied with the mouse; the keyboard
    // stays where it is.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFocusPolicy(Qt::NoFocus);
    if (seen)
        new FirstPaint(text, std::move(seen));
    auto* ok = new QPushButton(QStringLiteral("OK"), row);
    ok->setFocusPolicy(Qt::NoFocus);
    ok->setAutoDefault(false);
    layout->addWidget(text, 1);
    layout->addWidget(ok, 0, Qt::AlignTop);
    rows_->addWidget(row);
    ++count_;
    connect(ok, &QPushButton::clicked, this, [this, row] { remove(row); });
    setVisible(true);
    QApplication::alert(window());
    emit changed();
}

void WindowNotes::withdraw(const QString& title)
{
    for (QWidget* row : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A removed row stays a child until its deletion; without the hidden check it would be
        // counted out twice.
        if (!row->isHidden() && row->property(titleProperty).toString() == title)
            remove(row);
    }
}

void WindowNotes::remove(QWidget* row)
{
    row->hide();
    // The clicked OK button belongs to the row and is still sending its signal, so the row can't
    // be deleted here.
    row->deleteLater();
    --count_;
    setVisible(count_ > 0);
    emit changed();
}
