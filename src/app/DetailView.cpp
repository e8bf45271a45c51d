#include "app/DetailView.h"

#include "app/LibraryEdits.h"
#include "app/MainWindowState.h"
#include "app/SnippetCardValues.h"
#include "app/SnippetListScreen.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/CardActions.h"
#include "editor/FocusAwareTextView.h"
#include "editor/SnippetDescriptionViews.h"
#include "editor/SnippetEditor.h"
#include "editor/SnippetHighlightedDocumentView.h"
#include "editor/SyntaxPaletteStore.h"
#include "editor/VariableAutocompletePanel.h"
#include "library/LibraryStore.h"
#include "platform/Appearance.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Takes every click in the column while the sidebar renames a row.
class RenameShield : public QWidget {
public:
    explicit RenameShield(std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), onClick_(std::move(onClick))
    {
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        onClick_();
    }

private:
    std::function<void()> onClick_;
};

// The editor's page: a click on the empty area around the editor focuses it
// in edit mode.
class EditorPage : public QWidget {
public:
    EditorPage(DetailPaneModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        model_.backgroundClicked();
        event->accept();
    }

private:
    DetailPaneModel& model_;
};

} // namespace

DetailView::DetailView(Services services, QWidget* parent)
    : QWidget(parent), services_(services),
      model_(services.window, services.cardActions, services.clipboard)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new DetailToolbar(this);
    layout->addWidget(toolbar_);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);

    list_ = new SnippetListScreen({services.portMonitor, services.cardActions.revertController(),
                                   services.palettes, services.preferences},
                                  SnippetListScreenModel::Timing(), stack_);
    stack_->addWidget(list_);

    editorPage_ = new EditorPage(model_, stack_);
    auto* editorLayout = new QVBoxLayout(editorPage_);
    editorLayout->setContentsMargins(0, 0, 0, 8);
    editor_ = new SnippetEditor(editorPage_);
    editorLayout->addWidget(editor_);
    stack_->addWidget(editorPage_);

    document_ = new SnippetHighlightedDocumentView(stack_);
    stack_->addWidget(document_);

    auto* blankScroll = new QScrollArea(stack_);
    blankScroll->setWidgetResizable(true);
    blankScroll->setFrameShape(QFrame::NoFrame);
    blankRead_ = blankScroll;
    auto* blankContent = new QWidget(blankScroll);
    auto* blankLayout = new QVBoxLayout(blankContent);
    blankLayout->setContentsMargins(40, 20, 40, 0);
    blankLayout->setSpacing(0);
    blankReadDescription_ = new SnippetDescriptionViews::EditorRow(QString(), false, blankContent);
    blankLayout->addWidget(blankReadDescription_);
    auto* noContent = new QLabel(tr("No snippet content yet."), blankContent);
    QFont f = noContent->font();
    f.setPixelSize(14);
    noContent->setFont(f);
    noContent->setForegroundRole(QPalette::PlaceholderText);
    noContent->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    noContent->setMinimumHeight(120);
    blankLayout->addWidget(noContent);
    blankLayout->addStretch(1);
    blankScroll->setWidget(blankContent);
    stack_->addWidget(blankRead_);

    renameShield_ = new RenameShield(
        [this] {
            if (commitRename_)
                commitRename_();
        },
        this);
    renameShield_->hide();

    // The list's actions.
    connect(list_, &SnippetListScreen::showCreateSnippet, &model_,
            &DetailPaneModel::showCreateSnippet);
    connect(list_, &SnippetListScreen::copyBlock, this, &DetailView::performCardAction);
    connect(list_, &SnippetListScreen::editSnippet, this,
            [this](const Snippet& s, bool read) { services_.window.editSnippet(s, read); });
    connect(list_, &SnippetListScreen::deleteSnippet, this,
            [this](const QUuid& id) { services_.window.deleteSnippet(id); });
    connect(list_, &SnippetListScreen::moveSnippet, this,
            [this](const QUuid& id, const QUuid& from, const QUuid& to,
                   const std::optional<QUuid>& before) {
                services_.window.moveSnippet(id, from, to, before);
            });
    connect(list_, &SnippetListScreen::setLaunchTarget, this,
            [this](const QUuid& id, const std::optional<LaunchTarget>& target) {
                services_.window.setLaunchTarget(id, target);
            });
    connect(list_, &SnippetListScreen::startApp, this, [this](const Snippet& s) {
        if (onStartApp)
            onStartApp(s);
    });
    connect(list_, &SnippetListScreen::stopApp, this, [this](const Snippet& s) {
        if (onStopApp)
            onStopApp(s);
    });
    connect(list_, &SnippetListScreen::openApp, this, &DetailView::openApp);

    CardActions& actions = services_.cardActions;
    connect(&actions, &CardActions::copiedCardIDChanged, this,
            [this] { list_->setCopiedCardID(services_.cardActions.copiedCardID()); });
    connect(&actions, &CardActions::suppressedCardIDChanged, this,
            [this] { list_->setSuppressedCardID(services_.cardActions.suppressedCardID()); });

    // The editor and the pane's working copy.
    connect(editor_, &SnippetEditor::textChanged, &model_, &DetailPaneModel::setSnippetContent);
    connect(editor_, &SnippetEditor::descriptionChanged, &model_,
            &DetailPaneModel::setSnippetDescription);
    connect(editor_, &SnippetEditor::focusChanged, &model_,
            &DetailPaneModel::setSnippetEditorFocused);
    connect(editor_, &SnippetEditor::customVariableCreated, this,
            [this](const QString& name) { services_.window.registerCustomVariable(name); });
    connect(blankReadDescription_, &SnippetDescriptionViews::EditorRow::descriptionChanged, &model_,
            &DetailPaneModel::setSnippetDescription);
    connect(&model_, &DetailPaneModel::workingCopyLoaded, this, &DetailView::loadEditor);
    connect(&model_, &DetailPaneModel::workingCopyChangedElsewhere, this, [this] {
        editor_->replaceText(model_.snippetContent());
        editor_->setDescription(model_.snippetDescription());
        editor_->setCustomVariables(model_.customVariables());
    });
    connect(&model_, &DetailPaneModel::insertVariableRequested, editor_,
            &SnippetEditor::insertVariableOpener);
    connect(&model_, &DetailPaneModel::codeBlockInsertRequested, editor_,
            &SnippetEditor::insertCodeBlock);
    connect(&model_, &DetailPaneModel::formatActionRequested, editor_,
            &SnippetEditor::applyFormatAction);
    connect(&model_, &DetailPaneModel::focusEditorRequested, editor_, &SnippetEditor::focusEditor);
    connect(&model_, &DetailPaneModel::changed, this, &DetailView::refreshPane);

    connect(toolbar_, &DetailToolbar::triggered, this, &DetailView::toolbarTriggered);

    MainWindowState& window = services_.window;
    connect(&window, &MainWindowState::selectionChanged, this, &DetailView::refreshList);
    connect(&window, &MainWindowState::editingChanged, this, &DetailView::refreshPane);
    connect(&window.library(), &LibraryStore::changed, this, &DetailView::refreshList);
    connect(&services_.palettes, &SyntaxPaletteStore::changed, this, [this] {
        refreshList();
        refreshPane();
    });
    if (model_.editingSnippetID() || window.isEditingSnippet())
        loadEditor();
    refreshList();
    refreshPane();
}

DetailView::~DetailView() = default;

QWidget* DetailView::currentPage() const
{
    return stack_->currentWidget();
}

void DetailView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    renameShield_->setGeometry(rect());
}

void DetailView::setSidebarRenaming(bool renaming, std::function<void()> commit)
{
    commitRename_ = std::move(commit);
    renameShield_->setGeometry(rect());
    renameShield_->setVisible(renaming);
    if (renaming)
        renameShield_->raise();
}

void DetailView::refreshList()
{
    const Prompt* page = services_.window.selectedPage();
    list_->setCanCreateSnippet(services_.window.canCreateSnippet());
    list_->setSelectedPage(page ? std::optional<Prompt>(*page) : std::nullopt);
    toolbar_->setTitle(page ? page->title : QString());
    refreshPane();
}

void DetailView::loadEditor()
{
    const ColorScheme scheme = Appearance::current();
    editor_->setSyntaxPalette(services_.palettes.palette(scheme));
    editor_->setColorScheme(scheme);
    // A freshly opened snippet replaces whatever the editor held, focused or not.
    if (editor_->textView()->hasFocus())
        editor_->textView()->clearFocus();
    editor_->setText(model_.snippetContent());
    editor_->setDescription(model_.snippetDescription());
    editor_->setCustomVariables(model_.customVariables());
}

void DetailView::refreshPane()
{
    const MainWindowState& window = services_.window;
    DetailToolbar::Situation situation;
    situation.isEditingSnippet = window.isEditingSnippet();
    situation.canCreateSnippet = window.canCreateSnippet();
    situation.isEditMode = model_.isEditMode();
    situation.launchTarget = model_.launchTarget();
    toolbar_->setSituation(situation);

    const ColorScheme scheme = Appearance::current();
    QWidget* page = list_;
    if (window.isEditingSnippet()) {
        if (model_.isEditMode()) {
            page = editorPage_;
        } else if (model_.hasVisibleContent()) {
            SnippetHighlightedDocumentView::Inputs inputs;
            inputs.request.content = model_.snippetContent();
            inputs.request.palette = services_.palettes.palette(scheme);
            inputs.request.scheme = scheme;
            inputs.request.fontSize = 15;
            inputs.description = model_.snippetDescription();
            document_->setInputs(inputs);
            page = document_;
        } else {
            blankReadDescription_->setDescription(model_.snippetDescription());
            page = blankRead_;
        }
    }
    if (stack_->currentWidget() != page)
        stack_->setCurrentWidget(page);
}

void DetailView::toolbarTriggered(DetailToolbar::Action action)
{
    using A = DetailToolbar::Action;
    switch (action) {
    case A::showCreateSnippet:
        model_.showCreateSnippet();
        break;
    case A::insertVariable:
        model_.insertVariable();
        break;
    case A::openCodeBlockPopover:
        model_.openCodeBlockPopover();
        break;
    case A::openLaunchPopover:
        model_.openLaunchPopover();
        break;
    case A::openFormatPopover:
        model_.openFormatPopover();
        break;
    case A::undo:
        model_.undo();
        break;
    case A::redo:
        model_.redo();
        break;
    case A::enterReadMode:
        model_.enterReadMode();
        break;
    case A::enterEditMode:
        model_.enterEditMode();
        break;
    case A::done:
        model_.done();
        break;
    }
}

void DetailView::performCardAction(const Snippet& snippet)
{
    if (CardContent::isAppCard(snippet)) {
        const std::optional<int> port = services_.portMonitor.port(snippet);
        if (port && services_.portMonitor.running().contains(*port))
            openApp(snippet);
        else if (onStartApp)
            onStartApp(snippet);
        return;
    }
    services_.cardActions.handleCardPress(snippet);
}

void DetailView::openApp(const Snippet& snippet)
{
    if (const std::optional<int> port = services_.portMonitor.port(snippet))
        services_.portMonitor.openInBrowser(*port);
}
