// The window of the editor's popovers that hold a form: a popup, so Escape
// or a click outside it closes it as a cancel would, drawing its own edge
// since no window manager frames a popup.
#pragma once

#include <QDialog>

class PopoverDialog : public QDialog {
    Q_OBJECT

public:
    explicit PopoverDialog(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
