// Shows the card actions' fill form as a sheet over the main window: a
// window-modal dialog centred on that window that opens when the actions
// hold a snippet to fill and closes when they no longer do. Like a sheet it
// has no title bar, so no window manager gives it minimise or maximise (some
// offer minimise on every titled window, whatever the window asks for). Escape
// cancels through the actions.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

class CardActions;
class VariableFillSheetView;

class FillSheetDialog : public QDialog {
    Q_OBJECT
public:
    FillSheetDialog(VariableFillSheetView* view, QWidget* parent);
    VariableFillSheetView* view() const { return view_; }

signals:
    void cancelRequested();

public slots:
    // The form never closes itself: its owner does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    VariableFillSheetView* view_ = nullptr;
};

class FillSheetPresenter : public QObject {
    Q_OBJECT
public:
    FillSheetPresenter(CardActions& actions, QWidget* window);
    ~FillSheetPresenter() override;

    FillSheetDialog* dialog() const { return dialog_; }

private:
    void update();

    CardActions& actions_;
    QPointer<QWidget> window_;
    QPointer<FillSheetDialog> dialog_;
};
