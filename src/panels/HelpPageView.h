// One topic of the guide drawn as a page: the title, the introduction and
// every section's blocks in a column no wider than 640, centred. The text is
// selectable; a click on a link, or Return on the link Tab moved to, reports
// the link's target as written.
#pragma once

#include "panels/HelpTopic.h"

#include <QTextBrowser>

#include <optional>

class QTextFrame;

class HelpPageView : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 640;

    explicit HelpPageView(QWidget* parent = nullptr);

    void showTopic(const HelpTopic& topic);
    const std::optional<HelpTopic>& topic() const { return topic_; }

signals:
    void linkActivated(const QString& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    // Side margins that keep the column at most 640 wide and at least 48
    // from either edge.
    void placeColumn();

    std::optional<HelpTopic> topic_;
    // The code blocks, whose rounded backgrounds are painted under the text.
    QList<QTextFrame*> codeFrames_;
    QString pressedAnchor_;
};
