// The search panel's window: frameless, above other windows, without a
// taskbar entry. Where windows can be see-through it leaves room around its
// card for the card's shadow; elsewhere its own shape rounds the card's
// corners. It takes the keyboard when shown and tells its controller when it
// loses it.
#pragma once

#include <QWidget>

class SearchPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchPanel(bool translucent, QWidget* parent = nullptr);

signals:
    void focusLost();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool translucent_;
};
