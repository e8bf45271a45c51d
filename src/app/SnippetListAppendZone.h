// The transparent strip under the snippet list's last card that takes drops
// of cards from this program and moves them to the end of the list.
#pragma once

#include <QWidget>

class SnippetListScreenModel;

class SnippetListAppendZone : public QWidget {
public:
    SnippetListAppendZone(SnippetListScreenModel& model, QWidget* parent);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    SnippetListScreenModel& model_;
};
