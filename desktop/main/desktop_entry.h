#pragma once

#include <functional>

class QApplication;
class TVDialogRegistry;

// The desktop program from start to end: sets the application title, lets
// registerDialogs fill the dialog registry, builds and shows the main window
// and runs the event loop until the main window closes. An exception that
// escapes start-up is shown in an error box (a thrown non-exception with an
// empty text). Returns 0 in every case.
int RunDesktopProgram(QApplication &app, const std::function<void(TVDialogRegistry &)> &registerDialogs);
