// The floating window of the fill form used outside the main window: the
// form "Fill in variables" alone, titled and closable, kept above other
// windows, centred near the middle of the screen under the pointer. It
// shows whatever form its controller holds and hides when there is none;
// Escape, Cancel and the close button cancel through the controller.
#pragma once

#include "delivery/VariableFillSheetView.h"

#include <QDialog>
#include <QPointer>

class VariableFillPanelController;

class VariableFillPanel : public QDialog {
    Q_OBJECT
public:
    explicit VariableFillPanel(VariableFillPanelController& controller, QWidget* parent = nullptr);

    VariableFillSheetView* view() const { return view_; }

public slots:
    // The form never closes itself: its controller does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void update();
    void place();

    VariableFillPanelController& controller_;
    QPointer<VariableFillSheetView> view_;
};
