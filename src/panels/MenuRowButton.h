// A row of the tray's panel: a small description line over a title line, or
// a symbol before a title; the whole row takes clicks, and the pointer over
// it fills it with the accent colour and turns its text white.
#pragma once

#include <QAbstractButton>
#include <QString>

class MenuRowButton : public QAbstractButton {
    Q_OBJECT
public:
    // A recent snippet: `description` (may be empty) above `title`.
    static MenuRowButton* recent(const QString& description, const QString& title, QWidget* parent);
    // A footer entry: `symbol` before `title`.
    static MenuRowButton* footer(const QString& symbol, const QString& title, QWidget* parent);

    QString description() const { return description_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MenuRowButton(QString symbol, QString description, const QString& title, QWidget* parent);
    QFont titleFont() const;
    QFont descriptionFont() const;

    QString symbol_;
    QString description_;
    bool isHovering_ = false;
};
