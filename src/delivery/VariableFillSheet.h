// What the form "Fill in variables" asks for a snippet and how: the variables
// its live text uses, the sections and rows of its panels, the first focus,
// the sizes and texts of the form, and the filled list its Copy hands back.
// Pure functions; VariableFillSheetView draws them.
#pragma once

#include "delivery/VariableRevertController.h"
#include "library/CustomVariable.h"
#include "template/VariableOptionScanner.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct Snippet;

namespace VariableFillSheet {

struct FillSection {
    struct Item {
        enum class Kind { text, options, heading };
        Kind kind = Kind::text;
        QList<CustomVariable> variables; // text
        int index = -1;                  // options: the group's key in the selections
        VariableOptionGroup group;       // options
        QString heading;                 // heading

        static Item text(const QList<CustomVariable>& variables);
        static Item options(int index, const VariableOptionGroup& group);
        static Item headingRow(const QString& heading);
        bool operator==(const Item&) const = default;
    };

    QList<Item> items;
    std::optional<QString> header;
    bool operator==(const FillSection&) const = default;
};

struct PanelRow {
    enum class Kind { field, heading, radio, select, checkbox, toggle };
    Kind kind = Kind::field;
    CustomVariable variable;   // field
    QString heading;           // heading
    VariableOptionGroup group; // choice rows
    int index = -1;            // choice rows: the group's key in the selections
    std::optional<int> option; // radio (none: the "None" row), checkbox, toggle

    bool operator==(const PanelRow&) const = default;
};

struct FocusTarget {
    enum class Kind { field, control };
    Kind kind = Kind::field;
    QString key; // field
    int section = 0;
    int row = 0;

    static FocusTarget field(const QString& key) { return {Kind::field, key, 0, 0}; }
    static FocusTarget control(int section, int row) { return {Kind::control, {}, section, row}; }
    bool operator==(const FocusTarget&) const = default;
};

// The snippet's custom variables that a token of its live copy text names,
// in declared order; a repeated key counts once.
QList<CustomVariable> usedVariables(const Snippet& snippet);
QList<FillSection> buildSections(const QList<CustomVariable>& used, const QString& text);
QList<PanelRow> panelRows(const QList<FillSection::Item>& items,
                          const std::optional<QString>& header);
std::optional<FocusTarget> firstFocus(const QList<FillSection>& sections);

bool hasMultiLineField(const QList<CustomVariable>& used);
// 560 with a multi-line field, else 420.
int formWidth(bool multiLine);
// "Copy" without a launch target, else "Launch".
QString primaryButtonTitle(const Snippet& snippet);
// The bar's hint, shown only with a multi-line field.
QString shortcutHint(const Snippet& snippet);
// The scroll area: the content's height, at least 1, at most 70 % of the
// screen's available height but not under 280 (630 without a screen).
int scrollAreaHeight(int panelsHeight, std::optional<int> availableScreenHeight);

// What Copy hands back: one entry per token of a used variable, with the
// first case modifier applied to the shown value.
QList<VariableRevertController::FilledVar> copyAnswers(const Snippet& snippet,
                                                       const QHash<QString, QString>& values);

inline const QString title = QStringLiteral("Fill in variables");
inline const QString textAreaPlaceholder = QStringLiteral("Enter value...");
inline const QString noneOptionLabel = QStringLiteral("None");
// Over a form that follows an edit of its snippet made while it was open.
inline const QString editedNotice =
    QStringLiteral("This snippet was edited while the form was open. The questions now follow "
                   "its new text.");

} // namespace VariableFillSheet
