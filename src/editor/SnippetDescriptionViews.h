// The snippet's one-line description, never copied with its text: the row
// above the text (an editable field in the editor, an italic line in the read
// view) and the small subtitle of a card. What the user types is normalised to
// one line when editing ends. Descriptions are shown as plain text.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace SnippetDescriptionViews {

// Split at every line break, empty pieces dropped, joined by one space,
// trimmed of white space and newlines at both ends.
QString normalized(const QString& description);
// The normalised text cut to 139 characters and "…" when longer than 140.
QString shownLine(const QString& description);

class EditorRow : public QWidget {
    Q_OBJECT

public:
    EditorRow(const QString& description, bool isEditMode, QWidget* parent = nullptr);

    QString description() const { return description_; }
    // Replaces the shown description (does not emit descriptionChanged).
    void setDescription(const QString& description);
    bool isEditMode() const { return isEditMode_; }
    QLineEdit* field() const { return field_; }
    QLabel* line() const { return line_; }

    // Writes the normalised description when it differs (Return, focus lost).
    void commit();

signals:
    // The user's edit, normalised; not emitted when nothing changed.
    void descriptionChanged(const QString& description);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QString description_;
    // The description as last handed in or reported: a commit reports only
    // what differs from it.
    QString committed_;
    bool isEditMode_;
    QLabel* icon_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* line_ = nullptr;
};

// One line in the small italic secondary style, cut at its tail with "…"
// when the width given is too narrow; it asks for no width of its own, so a
// long description never widens the card.
class CardSubtitle : public QLabel {
    Q_OBJECT

public:
    explicit CardSubtitle(const QString& description, QWidget* parent = nullptr);
    void setDescription(const QString& description);
    // Keeps the last `room` pixels of the width free of text, for controls
    // laid over the line.
    void setTrailingRoom(int room);
    // The line as drawn at the current width, and where its text lies.
    QString drawnText() const;
    QRect drawnRect() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int trailingRoom_ = 0;
};

} // namespace SnippetDescriptionViews
