#include "delivery/CardLauncher.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

void reportUnavailable(LaunchTarget target, CardLauncher::Done done)
{
    // The outcome arrives after the call returns, as a real launch's would.
    QTimer::singleShot(0, qApp, [target, done = std::move(done)] {
        QMessageBox box(QMessageBox::Warning, UnavailableLauncher::failureTitle(target),
                        UnavailableLauncher::failureTitle(target), QMessageBox::Ok);
        box.setInformativeText(UnavailableLauncher::failureText);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        if (done)
            done(false);
    });
}

} // namespace

QString UnavailableLauncher::failureTitle(LaunchTarget target)
{
    return QStringLiteral("Couldn\u2019t launch in ") + target.displayName();
}

void UnavailableLauncher::send(const QString&, LaunchTarget target, Done done)
{
    reportUnavailable(target, std::move(done));
}

void UnavailableLauncher::runInTerminal(const QString&, Done done)
{
    reportUnavailable(LaunchTarget::terminal, std::move(done));
}
