/*
 * Creates the QApplication and returns RunDesktopProgram's result, given RegisterDesktopDialogs,
 * as the exit code.
 */
#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/desktop_entry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return RunDesktopProgram(app, &RegisterDesktopDialogs);
}
