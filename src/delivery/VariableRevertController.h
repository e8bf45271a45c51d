// The card's after-copy animation: the tokens of a copied card show the
// values that went out, hold for a moment, then the placeholders are typed
// back over the values one character at a time, one token after another (a
// long value several characters a step, over its start).
#pragma once

#include "library/CustomVariable.h"
#include "template/SystemVariableExpander.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QTimer;
struct Snippet;

class VariableRevertController : public QObject {
    Q_OBJECT
public:
    // Delays in milliseconds, shortened by tests.
    struct Timing {
        int hold = 4000;        // all values shown before the first step
        int itemDuration = 750; // one token's steps together
    };

    // One filled custom variable of a copy.
    struct FilledVar {
        QString label;
        QString value;                        // as typed, may be empty
        std::optional<QString> originalInner; // the token's body as written
        QString displayValue;                 // as the card shows it
        bool operator==(const FilledVar&) const = default;
    };

    struct RevertProgress {
        int varIndex = 0;
        int charProgress = 0;
        bool operator==(const RevertProgress&) const = default;
    };

    struct VariableInnerFillState {
        QString placeholderInner;
        QString displayInner;
        int leadingPlaceholderCharCount = 0;
        bool operator==(const VariableInnerFillState&) const = default;
    };

    using DisplayTransform = std::function<QString(const QString& modifier, const QString& value)>;

    explicit VariableRevertController(Timing timing, QObject* parent = nullptr);
    explicit VariableRevertController(QObject* parent = nullptr);
    ~VariableRevertController() override;

    // One entry per token of the template that names one of the variables,
    // in text order, static blocks included.
    static QList<FilledVar> buildFilledVars(const QString& templateText,
                                            const QList<CustomVariable>& variables,
                                            const QHash<QString, QString>& values,
                                            const DisplayTransform& transform = {});
    // The placeholder replacing the value from the left: the first k
    // characters of `placeholder`, the rest of `display`.
    static QString blend(const QString& display, const QString& placeholder, int k);
    // The body of the first token of `content` that names `label`.
    static std::optional<QString> tokenInner(const QString& content, const QString& label);

    // Starts the card's animation from the hold; two empty lists only clear it.
    void beginRevert(const QUuid& card, const QList<FilledVar>& filled,
                     const QList<SystemVariableAnimationToken>& systemTokens);
    void cancelAll();

    // The snippet's text with the values shown in the tokens the card shows,
    // each in its own token; none when nothing is filled.
    std::optional<QString> displayText(const Snippet& snippet) const;
    // One state per token of the card text, in its order (the preview applies
    // entry j to the card's j-th token); a token without a value of the copy
    // shows as written. None when nothing is filled.
    std::optional<QList<VariableInnerFillState>> innerFillStates(const Snippet& snippet) const;
    // Both at once, for a card drawn at every step: the tokens are placed once.
    struct CardDisplay {
        QString text;
        QList<VariableInnerFillState> fillStates;
    };
    std::optional<CardDisplay> cardDisplay(const Snippet& snippet) const;

    QList<FilledVar> filledVariables(const QUuid& card) const { return filled_.value(card); }
    QList<SystemVariableAnimationToken> systemAnimations(const QUuid& card) const
    {
        return system_.value(card);
    }
    std::optional<RevertProgress> revertProgress(const QUuid& card) const;
    bool hasPendingStep(const QUuid& card) const { return timers_.contains(card); }

signals:
    // The card's display text or fill states changed.
    void cardChanged(const QUuid& card);

private:
    struct Placement;
    std::optional<Placement> placement(const Snippet& snippet) const;
    static QString displayTextOf(const Placement& p, const std::optional<RevertProgress>& progress);
    static QList<VariableInnerFillState>
    fillStatesOf(const Placement& p, const std::optional<RevertProgress>& progress);
    void cancelPending(const QUuid& card);
    void startIfNeeded(const QUuid& card);
    void scheduleStep(const QUuid& card, int varIndex, int charProgress);
    void advance(const QUuid& card, int varIndex, int charProgress);

    Timing timing_;
    QHash<QUuid, QList<FilledVar>> filled_;
    QHash<QUuid, QList<SystemVariableAnimationToken>> system_;
    // Each item's span, in the animation's order, counted once per copy.
    QHash<QUuid, QList<int>> spans_;
    QHash<QUuid, RevertProgress> progress_;
    QHash<QUuid, QTimer*> timers_;
};
