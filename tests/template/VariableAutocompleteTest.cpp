// The catalog's cross-references and every autocomplete level, driven by the
// fragment the editor hands over.
#include "template/VariableAutocomplete.h"
#include "template/SystemVariableNames.h"
#include "template/VariableCatalog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Row ids differ from call to call, so the tests compare one column of the rows at a time. Order
// counts, since the result is a list.
QStringList titles(const QList<AutocompleteSuggestion>& rows)
{
    QStringList out;
    for (const AutocompleteSuggestion& r : rows)
        out.append(r.title);
    return out;
}

QStringList inserts(const QList<AutocompleteSuggestion>& rows)
{
    QStringList out;
    for (const AutocompleteSuggestion& r : rows)
        out.append(r.insertText);
    return out;
}

// Root rows are expected in this order. A new system variable changes this list, the index bounds
// in the root test and perhaps the filtered rows.
const QStringList systemTitles{"{{clipboard}}", "{{time}}", "{{date}}",
                               "{{datetime}}",  "{{id}}",   "{{number}}"};

const QList<AutocompleteVariable> clientVariables{{"client_name", "Client_name"},
                                                  {"project", "Project"}};

} // namespace

TEST(VariableCatalogTest, SystemNamesAgreeWithTheExpander)
{
    QSet<QString> catalogNames;
    for (const VariableDefinition& definition : VariableDefinition::all())
        catalogNames.insert(definition.name);
    // Both sides are sets, so this catches a name missing from either one but says nothing about
    // order or duplicates.
    EXPECT_EQ(catalogNames, systemVariableNames());
    ASSERT_TRUE(VariableDefinition::named("number").has_value());
    EXPECT_EQ(VariableDefinition::named("number")->subVariants.size(), 4);
    // Lookup by name is case-sensitive, unlike the autocomplete fragment, where DATE still finds
    // the date variants.
    EXPECT_FALSE(VariableDefinition::named("Date").has_value());
    // Walks the enum list and the table in step, so the rows must follow the order of
    // allVariableInputTypes. The final size check catches extra rows at the end of the table.
    int rows = 0;
    for (VariableInputType type : allVariableInputTypes) {
        EXPECT_EQ(inputTypeRows().at(rows).type, type);
        ++rows;
    }
    EXPECT_EQ(inputTypeRows().size(), rows);
}

TEST(VariableAutocompleteTest, RootLevelListsSystemThenCustomRows)
{
    // Blanks and closing braces are dropped from the fragment first, so all three count as empty
    // and list everything without a create row.
    for (const QString& fragment : {QString(), QString("  }}"), QString("\t")}) {
        const AutocompleteResult r = variableAutocompleteSuggestions(fragment, clientVariables);
        EXPECT_EQ(r.level, AutocompleteLevel::rootVariables()) << fragment.toStdString();
        EXPECT_EQ(titles(r.suggestions),
                  systemTitles + QStringList({"{{Client_name}}", "{{Project}}"}));
        // The first six rows are the system ones, and row 6 is the first custom variable.
        // Accepting a system row leaves the expression open, while a custom row closes it.
        for (int i = 0; i < 6; ++i) {
            EXPECT_FALSE(r.suggestions[i].closesExpression);
            EXPECT_EQ(r.suggestions[i].kind, SuggestionKind::system);
        }
        const AutocompleteSuggestion& custom = r.suggestions[6];
        // The key is what gets inserted; the label Client_name shows up in the title alone.
        EXPECT_EQ(custom.insertText, "client_name");
        EXPECT_EQ(custom.description, "Custom variable");
        EXPECT_EQ(custom.icon, "person.fill");
        EXPECT_TRUE(custom.closesExpression);
        EXPECT_EQ(custom.kind, SuggestionKind::custom);
    }
}

TEST(VariableAutocompleteTest, FilteredRootAndCreateRow)
{
    struct Case {
        const char* fragment;
        QStringList titles;
    };
    // Matching ignores case and looks anywhere in the name, so "e" finds time as well as
    // Client_name. The create row comes last and is left out when the text already names a
    // variable, as client_name does; "PRO" is just part of project, so it still gets one. Its
    // title raises the first letter, turning "dat" into "Dat".
    const std::vector<Case> cases = {
        {"dat", {"{{date}}", "{{datetime}}", "Create \"Dat\""}},
        {"client_name", {"{{Client_name}}"}},
        // Neither key nor label contains the text, but the key equals its normalised form.
        {"client name", {"{{Client_name}}"}},
        {"PRO", {"{{Project}}", "Create \"PRO\""}},
        {"e",
         {"{{time}}", "{{date}}", "{{datetime}}", "{{number}}", "{{Client_name}}", "{{Project}}",
          "Create \"E\""}},
        {"zzz }}", {"Create \"Zzz\""}},
    };
    for (const Case& c : cases) {
        const AutocompleteResult r = variableAutocompleteSuggestions(c.fragment, clientVariables);
        EXPECT_EQ(r.level, AutocompleteLevel::rootVariables()) << c.fragment;
        EXPECT_EQ(titles(r.suggestions), c.titles) << c.fragment;
    }
    // Copies the row, because the result it comes from is a temporary that is gone after this
    // statement.
    const AutocompleteSuggestion create =
        variableAutocompleteSuggestions("New Thing", {}).suggestions.last();
    EXPECT_EQ(create.title, "Create \"New Thing\"");
    // The inserted text is lowered but keeps its space; it isn't turned into the underscore key
    // new_thing.
    EXPECT_EQ(create.insertText, "new thing");
    EXPECT_EQ(create.description, "New custom variable");
    EXPECT_EQ(create.icon, "plus.circle");
    EXPECT_TRUE(create.closesExpression);
    EXPECT_EQ(create.kind, SuggestionKind::createNew);
}

TEST(VariableAutocompleteTest, SubVariantLevel)
{
    const QStringList allDate{"date",     "date(iso)",  "date(us)",
                              "date(eu)", "date(unix)", "date(unix_ms)"};
    struct Case {
        const char* fragment;
        QString level;
        QStringList inserts;
    };
    // A full system name, or one followed by a parenthesis, leaves the root level even though
    // "date" would also match datetime there. The text after the parenthesis filters the variants
    // without its closing one, so "date(unix)" still offers date(unix_ms). A filter that matches
    // nothing, such as "zz", brings back the whole list. The level carries the name as typed,
    // DATE, while the inserted texts use the catalog's spelling.
    const std::vector<Case> cases = {
        {"date", "date", allDate},
        {"date(", "date", allDate},
        {"date()", "date", allDate},
        {"date(is", "date", {"date(iso)"}},
        {"date(unix)", "date", {"date(unix)", "date(unix_ms)"}},
        {"date(zz", "date", allDate},
        {"DATE", "DATE", allDate},
        {"  id }}", "id", {"id", "id(uuid)", "id(hex)"}},
    };
    for (const Case& c : cases) {
        const AutocompleteResult r = variableAutocompleteSuggestions(c.fragment, clientVariables);
        EXPECT_EQ(r.level, AutocompleteLevel::subVariants(c.level)) << c.fragment;
        EXPECT_EQ(inserts(r.suggestions), c.inserts) << c.fragment;
    }
    const QList<AutocompleteSuggestion> rows =
        variableAutocompleteSuggestions("date", {}).suggestions;
    EXPECT_EQ(rows[0].title, "{{date}}");
    EXPECT_EQ(rows[1].title, "{{date(iso)}}");
    EXPECT_EQ(rows[1].description, "Inserts the current date in ISO format: yyyy-MM-dd");
    EXPECT_EQ(rows[1].icon, "calendar");
    // The bare name closes the expression here too, although the same variable's row at the root
    // level leaves it open.
    for (const AutocompleteSuggestion& s : rows)
        EXPECT_TRUE(s.closesExpression);
}

TEST(VariableAutocompleteTest, ModifierLevels)
{
    struct Case {
        const char* fragment;
        AutocompleteLevel level;
        QStringList titles;
    };
    // The text after the last bar decides the level, so earlier modifiers such as upper don't
    // matter. Filtering goes by the start of a name: "e" gives encoding but not text_modifier,
    // which merely contains an e. An option's start counts for its category, so "low" leads to
    // text_modifier through lower. With nothing typed, text_modifier is the one category listed. A
    // category typed in full opens its options, which may be none, and a full option name in any
    // case ends the completion.
    const std::vector<Case> cases = {
        {"x |", AutocompleteLevel::modifierCategories(), {"text_modifier..."}},
        {"x | e", AutocompleteLevel::modifierCategories(), {"encoding..."}},
        {"x | s", AutocompleteLevel::modifierCategories(), {"string_operator..."}},
        {"x | text_modifier",
         AutocompleteLevel::modifierOptions("text_modifier"),
         {"lower", "upper", "capitalize", "trim_to_100char"}},
        {"x | Encoding", AutocompleteLevel::modifierOptions("encoding"), {}},
        {"x | LOWER", AutocompleteLevel::complete(), {}},
        {"x | low", AutocompleteLevel::modifierCategories(), {"text_modifier..."}},
        {"date(iso) | upper | te", AutocompleteLevel::modifierCategories(), {"text_modifier..."}},
    };
    for (const Case& c : cases) {
        const AutocompleteResult r = variableAutocompleteSuggestions(c.fragment, {});
        EXPECT_EQ(r.level, c.level) << c.fragment;
        EXPECT_EQ(titles(r.suggestions), c.titles) << c.fragment;
    }
    const AutocompleteSuggestion category = modifierCategorySuggestions().first();
    EXPECT_EQ(category.insertText, "text_modifier");
    // A category is a step on the way to an option, so accepting it must leave the expression
    // open.
    EXPECT_FALSE(category.closesExpression);
    const AutocompleteSuggestion option = modifierOptionSuggestions(ModifierCategory::all()[0])[3];
    EXPECT_EQ(option.insertText, "trim_to_100char");
    EXPECT_EQ(option.icon, "textformat.abc");
    EXPECT_TRUE(option.closesExpression);
}

TEST(VariableAutocompleteTest, InputTypeLevel)
{
    // These are display titles in enum order; Dropdown is the title of the select type.
    const QStringList all{"Text", "Text area", "Radio", "Dropdown", "Checkbox", "Toggle", "Label"};
    struct Case {
        const char* fragment;
        QStringList titles;
    };
    // The filter is compared with the start of the title or the raw value, ignoring case. "select"
    // finds Dropdown by its raw value, and "T" leaves out Dropdown although select ends in t.
    // Closing brackets are ignored, and no match gives the full list.
    const std::vector<Case> cases = {
        {"name[[", all},
        {"name[[ch", {"Checkbox"}},
        {"name[[T", {"Text", "Text area", "Toggle"}},
        {"name[[select]]", {"Dropdown"}},
        {"name[[zz", all},
    };
    for (const Case& c : cases) {
        const AutocompleteResult r = variableAutocompleteSuggestions(c.fragment, {});
        EXPECT_EQ(r.level, AutocompleteLevel::inputTypes("name")) << c.fragment;
        EXPECT_EQ(titles(r.suggestions), c.titles) << c.fragment;
    }
    const AutocompleteResult r = variableAutocompleteSuggestions(" Due Date [[", {});
    EXPECT_EQ(r.level, AutocompleteLevel::inputTypes("Due Date"));
    // Text is inserted as the bare name, without a type suffix, while the other rows checked here
    // add one. The level keeps the typed case of the trimmed name, but the inserted text is
    // lowered.
    EXPECT_EQ(r.suggestions[0].insertText, "due date");
    EXPECT_EQ(r.suggestions[1].insertText, "due date[[textarea]]");
    EXPECT_EQ(r.suggestions[1].icon, "text.alignleft");
    EXPECT_EQ(r.suggestions[3].description, "One of several, as a dropdown");
    EXPECT_EQ(r.suggestions[3].kind, SuggestionKind::inputType);
}

TEST(VariableAutocompleteTest, LevelsCompareTheirCarriedName)
{
    EXPECT_EQ(AutocompleteLevel::subVariants("date"), AutocompleteLevel::subVariants("date"));
    EXPECT_NE(AutocompleteLevel::subVariants("date"), AutocompleteLevel::subVariants("DATE"));
    // The same carried name isn't enough for equality; the kind of level must match too.
    EXPECT_NE(AutocompleteLevel::subVariants("x"), AutocompleteLevel::inputTypes("x"));
    EXPECT_NE(AutocompleteLevel::rootVariables(), AutocompleteLevel::complete());
}

TEST(VariableAutocompleteTest, RowsGetFreshIdsAndAcceptDeclaredVariables)
{
    // A type local to this test, with a field that AutocompleteVariable isn't given above, shows
    // that the call also takes other declared-variable types.
    struct Declared {
        QString key;
        QString label;
        int inputType;
    };
    const std::vector<Declared> declared{{"client_name", "Client_name", 0}};
    const AutocompleteResult a = variableAutocompleteSuggestions("client_name", declared);
    const AutocompleteResult b = variableAutocompleteSuggestions("client_name", declared);
    ASSERT_EQ(titles(a.suggestions), QStringList{"{{Client_name}}"});
    // Two calls with the same input must give different ids, so an id can't be used to find a row
    // again in a later result.
    EXPECT_NE(a.suggestions[0].id, b.suggestions[0].id);
    EXPECT_FALSE(a.suggestions[0].id.isNull());
}
