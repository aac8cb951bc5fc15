#include "desktop/main/desktop_entry.h"

#include "desktop/main/application_title.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/frame/single_instance.h"
#include "desktop/main/frame/window_frame.h"
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/message_box.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int RunDesktopProgram(QApplication &app, const std::function<void(TVDialogRegistry &)> &registerDialogs)
{
    try {
        SetApplicationTitle(QStringLiteral("Quelvo"));
        // Lets the desktop shell match the windows to the installed entry
        // and its icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));

        // A second start hands its command line to the running program,
        // which says so in a balloon, and ends here.
        TVSingleInstance instance;
        if (instance.IsSecondInstance(app.arguments())) {
            // Said where it is seen: the first one may run on another
            // display, whose balloon this start never shows.
            const TVSingleInstance::Place here = TVSingleInstance::Place::Here();
            const QByteArray text =
                TVSingleInstance::AlreadyRunningText(instance.GetFirstInstance(), here).toLocal8Bit() + '\n';
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
            return TVSingleInstance::SecondInstanceExitCode(instance.GetFirstInstance(), here);
        }

        TVDialogRegistry dialogs;
        if (registerDialogs)
            registerDialogs(dialogs);
        TForm1 mainWindow(dialogs);
        QObject::connect(&instance, &TVSingleInstance::CommandLineReceived, &mainWindow.GetFrame(),
                         &TVWindowFrame::ShowAlreadyRunning);
        mainWindow.show();
        // Dialogs do not count as last windows (TForm0), so the loop ends
        // when the main window closes, document windows open or not.
        app.exec();
    } catch (const std::exception &e) {
        MessageBox::error(nullptr, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        MessageBox::error(nullptr, QString());
    }
    return 0;
}
