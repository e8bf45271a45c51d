// The choice controls and the tinted panel of the fill form. Each control
// shows the answers it is bound to and reports the user's clicks and keys;
// the form writes the answers.
#pragma once

#include "platform/ColorScheme.h"

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QWidget>

#include <functional>

class QLabel;

// The tint of every panel: white at 5 % in dark, black at 7.5 % in light.
QColor panelBackground(ColorScheme scheme);

// A rounded, tinted box of rows with a divider line between each two.
class FillPanel : public QWidget {
    Q_OBJECT
public:
    explicit FillPanel(QWidget* parent = nullptr);
    void addRow(QWidget* row);
    int rowCount() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int rows_ = 0;
};

// A switch: a rounded track with a knob at its right end when on.
class SwitchIndicator : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A radio or switch row: the option's label, a flexible space and an
// untitled indicator. The whole row takes clicks; Space acts as a click while
// the row has focus. The arrow keys go to `onArrow` (-1 for Up and Left, +1
// for Down and Right) when it is set, and are left to the form otherwise.
class ChoiceRow : public QWidget {
    Q_OBJECT
public:
    enum class Indicator { radio, toggle };

    ChoiceRow(const QString& label, Indicator indicator, std::function<void()> activate,
              QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const;
    QLabel* label() const { return label_; }
    QAbstractButton* indicator() const { return indicator_; }
    // Acts as a click.
    void choose() { activate_(); }

    std::function<void(int step)> onArrow;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_ = nullptr;
    QAbstractButton* indicator_ = nullptr;
    std::function<void()> activate_;
};

// The pop-up of a select group: "None" and the options. Space and Down step
// to the next item, Up to the previous one, wrapping through "None".
class ChoicePopUp : public QComboBox {
    Q_OBJECT
public:
    ChoicePopUp(const QStringList& items, std::function<void(int step)> step,
                QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(int)> step_;
};
