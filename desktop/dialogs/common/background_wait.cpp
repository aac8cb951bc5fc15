/*
 * Keeps the GUI thread's loop running until done() holds: first for at most kQuietPeriod with user
 * input held back and a busy cursor, then under a modal progress window whose Cancel ends the
 * wait.
 */
#include "desktop/dialogs/common/background_wait.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

bool TVBackgroundWait::Wait(QWidget *parent, const QString &text, QEventLoop &loop, const std::function<bool()> &done)
{
    if (!done()) {
        QTimer quiet;
        quiet.setSingleShot(true);
        QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
        quiet.start(kQuietPeriod);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        QApplication::restoreOverrideCursor();
    }
    if (done())
        return true;
    QProgressDialog busy(text, QApplication::translate("TVBackgroundWait", "Cancel"), 0, 0, parent);
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setMinimumDuration(0);
    QObject::connect(&busy, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    busy.show();
    // Any quit ends exec, whether from the work's callback or from Cancel; this test decides
    // whether to wait again.
    while (!done() && !busy.wasCanceled())
        loop.exec();
    return done();
}
