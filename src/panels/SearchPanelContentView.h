// What the search panel shows: a rounded card with the search field and,
// below it, up to five matching snippets with one highlighted. It draws the
// model and forwards typing and clicks to it; a click on a row highlights and
// commits that row in one go.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

struct FlatSnippet;
class QLabel;
class QLineEdit;
class SearchPanelModel;
class SearchPanelResultsView;

class SearchPanelContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 460;
    static constexpr int cornerRadius = 12;
    // Room around the card for its shadow.
    static constexpr int shadowMargin = 20;

    // Without `withShadow` the card fills the view: where windows can't be
    // see-through, the room for a shadow would show as a black frame.
    SearchPanelContentView(SearchPanelModel& model,
                           std::function<void(const FlatSnippet&)> onCommit, bool withShadow,
                           QWidget* parent = nullptr);

    QLineEdit* searchField() const { return field_; }
    // The room around the card.
    int margin() const { return withShadow_ ? shadowMargin : 0; }
    SearchPanelResultsView* resultsView() const { return results_; }
    // "No matches", shown under the field when a query finds nothing.
    QLabel* noMatchesLabel() const { return noMatches_; }
    // The card's rectangle inside this view.
    QRect cardRect() const;

    // The preview line of a row: the start of the card text without fences
    // on one line, as plain text (no Markdown markers), or "Empty snippet".
    static QString previewLine(const FlatSnippet& flat);
    // The description line, absent when the description is blank.
    static QString descriptionLine(const FlatSnippet& flat);
    // The start of a line that is more than a row can show.
    static QString lineStart(const QString& line);

    // Commits the highlighted row, when there is one.
    void commitSelected();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void resultsChanged();
    // The card's shadow, drawn once for each size of the view.
    static QImage cardShadow(const QSize& size, const QRect& card);

    SearchPanelModel& model_;
    std::function<void(const FlatSnippet&)> onCommit_;
    bool withShadow_;
    QLineEdit* field_ = nullptr;
    QWidget* divider_ = nullptr;
    QLabel* noMatches_ = nullptr;
    SearchPanelResultsView* results_ = nullptr;
    QImage shadow_;
};

// The rows, drawn in one pass: each a description line (when there is one)
// over a preview line, the highlighted one on the accent colour.
class SearchPanelResultsView : public QWidget {
    Q_OBJECT
public:
    explicit SearchPanelResultsView(SearchPanelModel& model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The row's rectangle, for clicks and tests.
    QRect rowRect(int index) const;

signals:
    void rowClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int rowHeight(int index) const;

    SearchPanelModel& model_;
};
