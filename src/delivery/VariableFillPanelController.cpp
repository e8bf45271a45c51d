#include "delivery/VariableFillPanelController.h"

#include "delivery/FocusReturn.h"
#include "template/ApplySelections.h"

#include <algorithm>

VariableFillPanelController::VariableFillPanelController(SnippetCopier::Services copier,
                                                         FocusReturn& focus, QObject* parent)
    : QObject(parent), copier_(copier), focus_(focus)
{
}

void VariableFillPanelController::present(const Snippet& snippet,
                                          const QList<CustomVariable>& asked)
{
    seedModel(asked);
    onCopyRendered_ = [this] { copyFromPanel(); };
    onCancel_ = [this] { closeWindows(); };
    if (!form_)
        focus_.enter();
    form_ = snippet;
    emit formChanged();
}

void VariableFillPanelController::seedModel(const QList<CustomVariable>& variables)
{
    QHash<QString, QString> values;
    for (const CustomVariable& variable : variables)
        values.insert(variable.key, QString());
    model_.setValues(values);
    model_.setSelections({});
}

void VariableFillPanelController::copyRendered()
{
    if (form_ && onCopyRendered_)
        onCopyRendered_();
}

void VariableFillPanelController::cancel()
{
    if (form_ && onCancel_)
        onCancel_();
}

void VariableFillPanelController::windowWillClose()
{
    cancel();
}

void VariableFillPanelController::copyFromPanel()
{
    const Snippet snippet = *form_;
    const QString answered =
        VariableOptionScanner::applySelections(snippet.content, model_.selections());
    SnippetCopier::copyRendered(copier_, answered, snippet.id, model_.values());
    closeWindows();
}

void VariableFillPanelController::closeWindows()
{
    if (!form_)
        return;
    form_.reset();
    onCopyRendered_ = nullptr;
    onCancel_ = nullptr;
    emit formChanged();
    focus_.leave(true);
}

QPoint VariableFillPanelController::placePanel(const QRect& visible, const QSize& size)
{
    const int midX = visible.left() + visible.width() / 2;
    const int midY = visible.top() + visible.height() / 2;
    const int x = std::max(visible.left(), std::min(visible.left() + visible.width() - size.width(),
                                                    midX - size.width() / 2));
    const int raised = midY - size.height() / 2 - visible.height() / 10;
    const int y =
        std::min(visible.top() + visible.height() - size.height(), std::max(visible.top(), raised));
    return {x, y};
}
