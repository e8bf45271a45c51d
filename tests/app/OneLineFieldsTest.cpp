// Lines coming into the program's one-line fields every way they can: pasted
// by the keys or the context menu, dropped from another program or from the
// snippet editor, committed by an input method, set or inserted by the
// program. Each leaves the field holding the one line it shows, a way the
// user takes is one step of the field's undo, and the fill form's Copy
// copies that line.
#include "app/OneLineFields.h"
#include "DetailFixture.h"
#include "LineEditContextMenu.h"
#include "app/LineEditPaste.h"
#include "delivery/FillSheetPresenter.h"
#include "delivery/VariableFillSheetView.h"
#include "editor/EditorDescriptionField.h"
#include "editor/FocusAwareTextView.h"
#include "sidebar/RenameTextField.h"
#include "support/LeavingClipboardOwner.h"

#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace detailtest;

namespace {

// The snippet editor's text view, handing out what a drag from it carries.
class EditorView : public FocusAwareTextView {
public:
    using FocusAwareTextView::FocusAwareTextView;
    std::unique_ptr<QMimeData> dragged() const
    {
        return std::unique_ptr<QMimeData>(createMimeDataFromSelection());
    }
};

// A drag that enters the field, moves over it and drops there.
void drop(QLineEdit& field, const QMimeData& data)
{
    const QPoint at(field.width() - 2, field.height() / 2);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &move);
    QDropEvent event(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &event);
    EXPECT_TRUE(event.isAccepted());
}

class OneLineFieldsTest : public DetailFixture {
protected:
    void SetUp() override
    {
        AppData library;
        library.loosePrompts = {list(QStringLiteral("Commands"))};
        start(library);
        actions->findSnippet = [this](const QUuid& id) -> std::optional<Snippet> {
            if (const auto found = store->value().findSnippet(id))
                return found->snippet;
            return std::nullopt;
        };
        const Snippet form = snippet(QStringLiteral("A {{value}} B"));
        store->edit([&](AppData& data) { data.loosePrompts[0].snippets.append(form); });
        formID = form.id;
        window.resize(800, 600);
        window.show();
    }

    QUuid formID;
    QWidget window;
};

} // namespace

TEST_F(OneLineFieldsTest, EveryWayLinesComeInLeavesTheOneLineTheFieldShows)
{
    // A field already on screen when the rule comes gets it too.
    QLineEdit early;
    early.show();
    LineEditPaste pastes;
    OneLineFields rule;
    FillSheetPresenter sheet(*actions, &window);
    EditorDescriptionField description;
    RenameTextField rename(QString(), {}, {});
    QLineEdit search;
    for (QWidget* shown : {static_cast<QWidget*>(&description), static_cast<QWidget*>(&rename),
                           static_cast<QWidget*>(&search)})
        shown->show();

    struct Field {
        const char* what;
        // The field, empty and with nothing to undo.
        std::function<QLineEdit*()> open;
        // What its text gives, checked last.
        std::function<void()> used;
    };
    const auto emptied = [](QLineEdit* field) {
        field->setText(QString());
        return field;
    };
    const Field fields[] = {
        {"the main window's fill form",
         [&] {
             actions->handleCardPress(formID);
             EXPECT_TRUE(sheet.dialog());
             return sheet.dialog() ? qobject_cast<QLineEdit*>(sheet.dialog()->view()->focusWidget(
                                         VariableFillSheet::FocusTarget::field("value")))
                                   : nullptr;
         },
         [&] {
             sheet.dialog()->view()->primaryButton()->click();
             EXPECT_EQ(clipboard.contents().plainText.value_or("<none>").toStdString(),
                       "A d1 d2 B");
         }},
        {"a search field", [&] { return emptied(&search); }, {}},
        {"a rename field", [&] { return emptied(&rename); }, {}},
        {"the snippet's description", [&] { return emptied(description.lineEdit()); }, {}},
        {"a field shown before the rule came", [&] { return emptied(&early); }, {}},
    };

    const QString lines = QStringLiteral("d1\r\n\nd2\n");
    EditorView editor;
    editor.setPlainText(QStringLiteral("d1\nd2\n"));
    editor.selectAll();
    const std::unique_ptr<QMimeData> fromEditor = editor.dragged();
    ASSERT_TRUE(fromEditor->text().contains(u'\n'));
    struct Way {
        const char* what;
        // Whether Undo takes it back alone; the program's own setText and
        // insert start the field's undo anew, as Qt's setText does.
        bool undoStep;
        std::function<void(QLineEdit&)> bring;
    };
    const Way ways[] = {
        {"Ctrl+V", true,
         [&](QLineEdit& f) {
             LeavingClipboardOwner::offer(QStringLiteral("text/plain"), lines);
             QTest::keyClick(&f, Qt::Key_V, Qt::ControlModifier);
         }},
        {"the context menu's Paste", true,
         [&](QLineEdit& f) {
             LeavingClipboardOwner::offer(QStringLiteral("text/plain"), lines);
             QAction* paste = contextMenuPaste(f);
             ASSERT_NE(paste, nullptr);
             paste->trigger();
         }},
        {"a drop from another program", true,
         [&](QLineEdit& f) {
             QMimeData data;
             data.setText(lines);
             drop(f, data);
         }},
        {"a drop from the snippet editor", true, [&](QLineEdit& f) { drop(f, *fromEditor); }},
        {"an input method's commit", true,
         [&](QLineEdit& f) {
             QInputMethodEvent commit;
             commit.setCommitString(lines);
             QApplication::sendEvent(&f, &commit);
         }},
        {"the program's setText", false, [&](QLineEdit& f) { f.setText(lines); }},
        {"the program's insert", false, [&](QLineEdit& f) { f.insert(lines); }},
    };

    for (const Field& field : fields) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(field.what) + ", " + way.what);
            QLineEdit* edit = field.open();
            ASSERT_NE(edit, nullptr);
            way.bring(*edit);
            EXPECT_EQ(edit->text().toStdString(), "d1 d2");
            if (way.undoStep) {
                edit->undo();
                EXPECT_EQ(edit->text().toStdString(), "");
                edit->redo();
                EXPECT_EQ(edit->text().toStdString(), "d1 d2");
            }
            if (field.used)
                field.used();
        }
    }
}
