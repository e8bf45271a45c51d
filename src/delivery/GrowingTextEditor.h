// The multi-line answer field of the fill form: a plain text editor in a
// rounded box that grows with its text from 58 to 232 points, shows a
// placeholder while empty and a fading focus ring while it has focus. A long
// text is wrapped as every view of a whole text wraps it (LineWrapFollower)
// and measured in that mode, so that a line with nowhere to break it does not
// hold the window.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QVariantAnimation;

class GrowingTextEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumBoxHeight = 58;
    static constexpr int maximumBoxHeight = 232;
    static constexpr int focusFadeMs = 150;

    explicit GrowingTextEditor(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text without echoing textChanged when it is the same.
    void setText(const QString& text);

    QPlainTextEdit* editor() const { return editor_; }
    QLabel* placeholderLabel() const { return placeholder_; }
    // The last measured height of the text (a single space when empty), or
    // of as much of its start as fills the tallest box.
    int measured() const { return measured_; }
    bool isFocused() const { return focused_; }
    qreal focusRingOpacity() const { return ringOpacity_; }

    // min(232, max(58, measured + 12)).
    static int boxHeight(int measured);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remeasure();
    void setFocused(bool focused);

    QPlainTextEdit* editor_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QVariantAnimation* ringFade_ = nullptr;
    int measured_ = 0;
    bool focused_ = false;
    qreal ringOpacity_ = 0;
};
