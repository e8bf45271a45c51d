// The small menu of formatting commands behind the toolbar's "Format"
// button: inline styles and undo in an icon row, then paragraph styles, then
// lists and blocks. Each entry only reports its action; the owner applies it
// and closes the popup.
#pragma once

#include "editor/FormatAction.h"

#include <QFrame>
#include <QList>

#include <functional>

class QAbstractButton;

class FormatPopover : public QFrame {
    Q_OBJECT

public:
    struct Entry {
        enum class Section { icons, paragraph, lists };
        Section section;
        QString glyph; // the icon row's symbol, or a list's glyph column
        QString title; // empty in the icon row
        QString help;
        FormatAction action;
        double pointSize = 13;
        bool bold = false;
        bool monospace = false;
    };
    // The entries, top to bottom.
    static const QList<Entry>& entries();

    explicit FormatPopover(QWidget* parent = nullptr);

    std::function<void(const FormatAction&)> onAction;

    // The button of entry `index` of entries().
    QAbstractButton* button(int index) const { return buttons_.value(index); }

private:
    QList<QAbstractButton*> buttons_;
};
