#pragma once

#include <functional>

class QApplication;
class TVDialogRegistry;

// The desktop program from start to end: ends at once when the program
// already runs for this user (handing it the command line, and saying on
// standard error where it runs; exit code 1 when that is not where this
// start was made, another display or HOME), sets the
// application title, lets registerDialogs fill the dialog registry, builds
// and shows the main window and runs the event loop until the main window
// closes. An exception that
// escapes start-up is shown in an error box (a thrown non-exception with an
// empty text). Returns 0 otherwise.
int RunDesktopProgram(QApplication &app, const std::function<void(TVDialogRegistry &)> &registerDialogs);
