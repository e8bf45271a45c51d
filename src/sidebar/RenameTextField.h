// The in-place rename field of a tree row. Every keystroke is reported;
// Return and Escape both submit (Escape saves, it does not cancel); losing the
// focus, or a click elsewhere in the window, also ends the rename by saving.
// It takes the focus once, the first time it is shown, with its whole text
// selected, and is exactly as wide as its text plus 16 pixels.
#pragma once

#include <QLineEdit>

#include <functional>

class RenameTextField : public QLineEdit {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    RenameTextField(const QString& text, Action onSubmit, Action onResignFocus,
                    QWidget* parent = nullptr);
    ~RenameTextField() override;

    // Replaces the text unless the user is typing in the field.
    void updateText(const QString& text);
    void setOnResignFocus(Action action) { onResignFocus_ = std::move(action); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void edited(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColours();

    Action onSubmit_;
    Action onResignFocus_;
    bool shouldAutoFocus_ = true;
    bool didGainFocus_ = false;
};
