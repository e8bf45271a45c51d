// Not a test: a program of its own that drags text, for the tests that drop
// into this program's fields from another program over the X server's drag
// and drop. It shows a window titled "Drag source"; a press in it starts a
// drag of its first argument as plain text. It prints a line on each step:
// "dragging" once the drag holds the pointer, "taken" when the window under
// the pointer says it would take a drop there ("refused" when it says no),
// and "finished" once the target has said it is done with the drop (having
// read the text, which this program serves until then).
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QString text) : text_(std::move(text)) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(text_);
        drag->setMimeData(data);
        // Said from inside the drag's own loop: the pointer moves that
        // follow belong to the drag.
        QTimer::singleShot(0, [] { say("dragging"); });
        connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
            say(action == Qt::IgnoreAction ? "refused" : "taken");
        });
        // Qt lets the drag go when the target's word comes.
        connect(drag, &QObject::destroyed, [] { say("finished"); });
        drag->exec(Qt::CopyAction);
    }

private:
    static void say(const char* what)
    {
        std::puts(what);
        std::fflush(stdout);
    }

    QString text_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DragSource source(QString::fromUtf8(argv[1]));
    source.setWindowTitle(QStringLiteral("Drag source"));
    source.resize(200, 120);
    source.show();
    return app.exec();
}
