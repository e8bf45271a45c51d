// A rich text view holding plain text that carries one header widget (the
// snippet's description row) in its top margin, above the first line, and
// keeps the text's top inset in step with the header's height.
#pragma once

#include <QPointer>
#include <QTextEdit>

class HeaderHostingTextView : public QTextEdit {
    Q_OBJECT

public:
    explicit HeaderHostingTextView(QWidget* parent = nullptr);

    // Margin above the header (and above the text when there is none).
    double baseTextInsetHeight() const { return baseTextInsetHeight_; }
    void setBaseTextInsetHeight(double inset);
    double horizontalTextInset() const { return horizontalTextInset_; }
    void setHorizontalTextInset(double inset);

    // Installs, replaces or removes (null) the header; the caller keeps
    // ownership of a header it removes.
    void setHeaderView(QWidget* view, double height);
    QWidget* headerView() const { return headerView_; }
    double headerHeight() const { return headerHeight_; }
    // The text's top inset: the base, plus the header and a 10-point gap.
    double topTextInset() const;

    // Measures the header again and places it.
    void layoutHeader();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateInsets();

    double baseTextInsetHeight_ = 0;
    double horizontalTextInset_ = 0;
    QPointer<QWidget> headerView_;
    double headerHeight_ = 0;
    bool isMeasuringHeader_ = false;
};
