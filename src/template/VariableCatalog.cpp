// The catalog tables. Function-local statics give the one-time, thread-safe
// initialisation the tables need.
#include "template/VariableCatalog.h"

#include <algorithm>

namespace {

// Keeps the system variables, the modifier categories and the input type rows as tables that are
// built on first use and then handed out by const reference. Each accessor owns one table, so a
// returned reference stays usable until static objects are destroyed at program exit. The two
// lookups go through these accessors and walk the table from the front. They treat a miss
// differently: the lookup by name returns an empty optional, while the lookup by type relies on a
// row being there.
QList<VariableDefinition> buildDefinitions()
{
    // Members are filled by position: name, icon, description, then the variants as pairs of name
    // and description. The first three are all QString, so two swapped values would still compile.
    return {
        {"clipboard",
         "doc.on.clipboard",
         "Is replaced by whats currently in your clipboard",
         {{"html", "Keeps HTML formatting"}, {"rtf", "Keeps RTF formatting"}}},
        {"time",
         "clock",
         "Inserts the current local time using the user's system format.",
         {{"12h", "Inserts the current time in 12-hour format: h:mm:ss a"},
          {"24h", "Inserts the current time in 24-hour format: HH:mm:ss"},
          {"iso", "Inserts the current time as an ISO-8601 timestamp"},
          {"unix", "Inserts the current time as Unix time in seconds"},
          {"unix_ms", "Inserts the current time as Unix time in milliseconds"}}},
        {"date",
         "calendar",
         "Inserts the current local date using the user's system format.",
         {{"iso", "Inserts the current date in ISO format: yyyy-MM-dd"},
          {"us", "Inserts the current date in US format: MM/dd/yyyy"},
          {"eu", "Inserts the current date in European format: dd/MM/yyyy"},
          {"unix", "Inserts the start of the current local day as Unix time in seconds"},
          {"unix_ms", "Inserts the start of the current local day as Unix time in milliseconds"}}},
        {"datetime",
         "calendar.badge.clock",
         "Inserts the current local date and time using the user's system format.",
         {{"12h", "Inserts the current date and time in 12-hour format"},
          {"24h", "Inserts the current date and time in yyyy-MM-dd HH:mm:ss format"},
          {"iso", "Inserts the current date and time as an ISO-8601 timestamp"},
          {"unix", "Inserts the current date and time as Unix time in seconds"},
          {"unix_ms", "Inserts the current date and time as Unix time in milliseconds"}}},
        {"id",
         "person.text.rectangle",
         "Inserts a short alphanumeric ID (e.g. k8f2mz9q)",
         {{"uuid", "Inserts a UUID (e.g. 550e8400-e29b-41d4-a716-446655440000)"},
          {"hex", "Inserts a hexadecimal ID (e.g. 7fa3c91d)"}}},
        {"number",
         "number",
         "Inserts the next number in a consecutive sequence (e.g. 1, 2, 3)",
         {{"padded_2", "Padded to 2 digits (e.g. 01, 02, 03)"},
          {"padded_3", "Padded to 3 digits (e.g. 001, 002, 003)"},
          {"roman", "Roman numerals (e.g. I, II, III)"},
          {"alpha", QStringLiteral("Uppercase letters A\u2013Z, then AA\u2026 (e.g. A, B, C)")}}},
    };
}

} // namespace

const QList<VariableDefinition>& VariableDefinition::all()
{
    static const QList<VariableDefinition> definitions = buildDefinitions();
    return definitions;
}

// Compares variable names only. "time" finds the clock entry, while "uuid", which is a variant of
// "id", finds nothing.
std::optional<VariableDefinition> VariableDefinition::named(const QString& name)
{
    const QList<VariableDefinition>& list = all();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const VariableDefinition& d) { return d.name == name; });
    if (it == list.end())
        return std::nullopt;
    // The optional holds a copy, so a caller can keep or change it without touching the shared
    // table.
    return *it;
}

// "string_operator" and "encoding" carry no options, so code that walks the categories must cope
// with an empty modifiers list.
const QList<ModifierCategory>& ModifierCategory::all()
{
    static const QList<ModifierCategory> categories = {
        {"text_modifier",
         "textformat.abc",
         "Transform the text content",
         {{"lower", "Convert to lowercase"},
          {"upper", "Convert to uppercase"},
          {"capitalize", "Capitalize first letter of each word"},
          {"trim_to_100char", "Trim to first 100 characters"}}},
        {"string_operator", "arrow.left.arrow.right", "String operations", {}},
        {"encoding", "doc.text", "Encoding transforms", {}},
    };
    return categories;
}

const QList<InputTypeRow>& inputTypeRows()
{
    // A new input type needs its row here at the same position as in allVariableInputTypes, since
    // nothing in this function checks the order. The title is display text and can differ from the
    // raw value: select is shown as "Dropdown".
    static const QList<InputTypeRow> rows = {
        {VariableInputType::text, "Text", "Single line", "textformat"},
        {VariableInputType::textarea, "Text area", "Multi-line, grows as you type",
         "text.alignleft"},
        {VariableInputType::radio, "Radio", "One of several, as buttons", "textformat"},
        {VariableInputType::select, "Dropdown", "One of several, as a dropdown", "textformat"},
        {VariableInputType::checkbox, "Checkbox", "Any number of several", "textformat"},
        {VariableInputType::toggle, "Toggle", "On or off, as a switch", "textformat"},
        {VariableInputType::label, "Label", "Heading for the group below it", "textformat"},
    };
    return rows;
}

const InputTypeRow& inputTypeRow(VariableInputType type)
{
    const QList<InputTypeRow>& rows = inputTypeRows();
    // The iterator is dereferenced without a test against end(), so each enumerator must have a
    // row in the table, as all seven do now.
    return *std::find_if(rows.begin(), rows.end(),
                         [&](const InputTypeRow& r) { return r.type == type; });
}
