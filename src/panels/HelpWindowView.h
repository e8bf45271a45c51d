// The user guide's window, "Quillory User Guide": the sidebar of groups and
// topics, Back, Forward and Home with a search field in the toolbar, and a
// page column that shows one topic or the search results. The behaviour is
// HelpWindowState's; this only draws it and forwards input.
#pragma once

#include <QMainWindow>

class HelpPageView;
class HelpSearchResultsView;
class HelpSidebar;
class HelpWindowState;
class QLineEdit;
class QStackedWidget;

class HelpWindowView : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("quillory-help");

    explicit HelpWindowView(QWidget* parent = nullptr);

    HelpWindowState& state() { return *state_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildToolBar();
    // Drawn icons take the text colour, so a light/dark switch draws them again.
    void showIcons();
    void showPage();
    // Links the guide doesn't handle itself go to the desktop.
    void openLink(const QString& url);

    HelpWindowState* state_ = nullptr;
    HelpSidebar* sidebar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    HelpPageView* page_ = nullptr;
    HelpSearchResultsView* results_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* home_ = nullptr;
};
