// Shows the card actions' fill form as a sheet over the main window: a
// window-modal dialog centred on that window that opens when the actions
// hold a snippet to fill and closes when they no longer do. Like a sheet it
// has no title bar, so no window manager gives it minimise or maximise (some
// offer minimise on every titled window, whatever the window asks for). Escape
// cancels through the actions. An edit of the snippet while the sheet is open
// builds the form again inside it: the sheet stays where it is, but for
// moving up as far as a taller form must to stay on the screen, and is
// neither shown again nor activated, so the keyboard stays with whatever
// window the user is typing in.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

class CardActions;
struct Snippet;
class VariableFillSheetView;

class FillSheetDialog : public QDialog {
    Q_OBJECT
public:
    FillSheetDialog(VariableFillSheetView* view, QWidget* parent);
    VariableFillSheetView* view() const { return view_; }
    // The form built again for an edit of its snippet, in place of the one
    // shown, which goes.
    void replaceView(VariableFillSheetView* view);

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
    VariableFillSheetView* makeView(const Snippet& snippet);

    CardActions& actions_;
    QPointer<QWidget> window_;
    QPointer<FillSheetDialog> dialog_;
};
