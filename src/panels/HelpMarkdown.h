// The guide's inline Markdown: code spans, emphasis and strong emphasis with
// asterisks, links written [label](target) and backslash escapes, by the
// CommonMark rules for those. Everything else, block syntax included (a
// leading "#", "-" or "1."), stays literal, and white space and line breaks
// are kept as written, so the text a run holds is the text shown.
#pragma once

#include <QList>
#include <QString>

struct HelpTextRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool code = false;
    // The link's target exactly as written; empty outside a link.
    QString link;

    bool operator==(const HelpTextRun&) const = default;
};

// The styled runs of `markdown`, neighbours of the same style merged. Text the
// rules don't take as markup stays literal, so the parse never fails.
QList<HelpTextRun> parseHelpMarkdown(const QString& markdown);
