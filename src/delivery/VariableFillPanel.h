// The floating window of the fill form used outside the main window: the
// form "Fill in variables" alone in a tool window, titled and closable with
// no minimise or maximise button, the title shown once (on the window
// manager's frame, not again in the form), kept above other
// windows, centred near the middle of the screen the controller names (a
// launch target's), else of the screen under the pointer; or, for a target
// that fills a whole screen, a sheet at the top of the program's own main
// window, which is brought forward. It shows whatever form its controller
// holds and hides when there is none; Escape, Cancel and the close button
// cancel through the controller. An agent's launch form comes up on its own:
// it takes no key meant for another window, and its Launch answers only once
// the user has gone to it (ButtonArming); a copy form, the user's own, takes
// the keyboard. The form built again for an edit of its snippet stays where
// it is and takes neither the activation nor the keyboard from the window the
// user is typing in.
#pragma once

#include "delivery/VariableFillSheetView.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class ButtonArming;
class QLabel;
class VariableFillPanelController;
class WaitingWindows;

class VariableFillPanel : public QDialog {
    Q_OBJECT
public:
    // `ownMainWindow` gives the program's main window while there is one;
    // `waiting`, when given, keeps the agent's launch form reachable by keyboard.
    VariableFillPanel(VariableFillPanelController& controller,
                      std::function<QWidget*()> ownMainWindow = {},
                      WaitingWindows* waiting = nullptr);

    VariableFillSheetView* view() const { return view_; }

public slots:
    // The form never closes itself: its controller does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Tells the controller when the user goes from the form to another window.
    void changeEvent(QEvent* event) override;

private:
    void update();
    void place();
    // The main window when the form goes there as a sheet.
    QWidget* sheetHost() const;

    VariableFillPanelController& controller_;
    std::function<QWidget*()> ownMainWindow_;
    // The main window the form stands on as a sheet, while it does.
    QPointer<QWidget> host_;
    QPointer<VariableFillSheetView> view_;
    ButtonArming* arming_ = nullptr;
    WaitingWindows* waiting_ = nullptr;
    // Names the keyboard's way in while an agent's form waits.
    QLabel* wayIn_ = nullptr;
};
