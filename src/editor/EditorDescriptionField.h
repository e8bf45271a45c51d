// The one-line description field above the editor's text: edits the raw
// description and folds it into one line when editing ends (Return or
// leaving the field), writing only when that changes it.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

class EditorDescriptionField : public QWidget {
    Q_OBJECT

public:
    explicit EditorDescriptionField(QWidget* parent = nullptr);

    QString description() const;
    // Shows `description` without reporting it.
    void setDescription(const QString& description);
    QLineEdit* lineEdit() const { return field_; }

    // Every change the user makes, and the folded text on commit.
    std::function<void(const QString&)> onDescriptionChanged;

    void commit();

private:
    void updateStyle();

    QLabel* icon_ = nullptr;
    QLineEdit* field_ = nullptr;
};
