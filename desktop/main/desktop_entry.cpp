#include "desktop/main/desktop_entry.h"

#include "desktop/main/application_title.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/message_box.h"

#include <QApplication>

#include <exception>

int RunDesktopProgram(QApplication &app, const std::function<void(TVDialogRegistry &)> &registerDialogs)
{
    try {
        SetApplicationTitle(QStringLiteral("Quelvo"));
        // Lets the desktop shell match the windows to the installed entry
        // and its icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));

        TVDialogRegistry dialogs;
        if (registerDialogs)
            registerDialogs(dialogs);
        TForm1 mainWindow(dialogs);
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
