// The answers of an open fill form: text answers by variable key and the
// chosen options of each choice control by group index. The form's controls
// read and write them through the bindings here; the owner builds the final
// text from them.
#pragma once

#include "template/VariableOptionScanner.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class VariableFillAnswers : public QObject {
    Q_OBJECT
public:
    explicit VariableFillAnswers(QObject* parent = nullptr);

    const QHash<QString, QString>& values() const { return values_; }
    const ChoiceAnswers& selections() const { return selections_; }
    void setValues(const QHash<QString, QString>& values);
    void setSelections(const ChoiceAnswers& selections);

    // Text field binding: the answer under the key, "" when there is none;
    // writing an empty text keeps the key.
    QString textAnswer(const QString& key) const;
    void setTextAnswer(const QString& key, const QString& text);

    // Radio and pop-up binding: the first chosen option, none when the set is
    // missing or empty; writing none stores an empty set.
    std::optional<int> singleChoice(int group) const;
    void setSingleChoice(int group, std::optional<int> option);

    // Checkbox and switch binding: membership of one option in the group's set.
    bool isOptionChosen(int group, int option) const;
    void setOptionMember(int group, int option, bool chosen);

    void chooseOption(int group, std::optional<int> option) { setSingleChoice(group, option); }
    void flipOption(int group, int option);
    // Moves a pop-up's choice through None, option 0, ..., the last option, None.
    void stepChoice(int group, int optionCount, int step);

signals:
    void valuesChanged();
    void selectionsChanged();

private:
    QHash<QString, QString> values_;
    ChoiceAnswers selections_;
};
