// The chips a snippet card shows at its trailing edge (Edit, the review
// badge, an app card's controls or the launch chip with its target menu),
// made from the parts its presentation lists. It only draws them and says
// which action or launch target was chosen.
#pragma once

#include "app/SnippetCardPresentation.h"

#include <QFont>
#include <QWidget>

#include <optional>

class SnippetCardToolbar : public QWidget {
    Q_OBJECT
public:
    SnippetCardToolbar(const QList<SnippetCardPresentation::Part>& parts, const QColor& color,
                       QWidget* parent);

    // The Edit chip, when there is one: it can ease in on its own.
    QWidget* editChip() const { return editChip_; }

    // The small font of the card's controls and labels.
    static QFont smallFont(int pixelSize, QFont::Weight weight);

signals:
    void actionTriggered(SnippetCardAction action);
    void launchTargetChosen(const std::optional<LaunchTarget>& target);

private:
    QWidget* controlWidget(const SnippetCardPresentation::Control& control, bool edit,
                           QWidget* chip, const QColor& color);

    QWidget* editChip_ = nullptr;
};
