// The user guide's value types: a group of topics in the guide's sidebar, a
// topic with its sections, and the typed blocks a section is made of.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One block of a section. Every kind but `code` holds inline Markdown; code
// is shown exactly as written.
struct HelpBlock {
    enum class Kind { text, steps, bullets, code, tip };

    Kind kind = Kind::text;
    // The paragraph of text, code and tip.
    QString text;
    // The items of steps and bullets.
    QStringList items;

    static HelpBlock paragraph(const QString& text) { return {Kind::text, text, {}}; }
    static HelpBlock steps(const QStringList& items) { return {Kind::steps, {}, items}; }
    static HelpBlock bullets(const QStringList& items) { return {Kind::bullets, {}, items}; }
    static HelpBlock code(const QString& text) { return {Kind::code, text, {}}; }
    static HelpBlock tip(const QString& text) { return {Kind::tip, text, {}}; }

    bool operator==(const HelpBlock&) const = default;
};

struct HelpSection {
    std::optional<QString> heading;
    QList<HelpBlock> blocks;

    bool operator==(const HelpSection&) const = default;
};

struct HelpTopic {
    // The sidebar's selection value and the target of "help:" links.
    QString id;
    QString title;
    // The page's first paragraph, inline Markdown.
    QString intro;
    QList<HelpSection> sections;

    // What the guide's search matches: title, intro, every heading and block,
    // Markdown marks and link targets included, lower-cased.
    QString searchableText() const;

    bool operator==(const HelpTopic&) const = default;
};

struct HelpGroup {
    // Also the key of the group's expanded state in the guide's sidebar.
    QString id;
    // None for the top group, whose topics stand without a heading.
    std::optional<QString> title;
    QList<HelpTopic> topics;

    bool operator==(const HelpGroup&) const = default;
};
