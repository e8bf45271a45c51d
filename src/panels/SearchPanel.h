// The search panel's window: frameless, above other windows, without a
// taskbar entry, with room around its card for the card's shadow. It takes
// the keyboard when shown and tells its controller when it loses it.
#pragma once

#include <QWidget>

class SearchPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchPanel(QWidget* parent = nullptr);

signals:
    void focusLost();

protected:
    bool event(QEvent* event) override;
};
