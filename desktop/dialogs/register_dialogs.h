#pragma once

class TVDialogRegistry;

// Registers a factory for every dialog of the desktop program, by FormMode
// and by DesktopWindow. Called once by the program's entry before the main
// window is built.
void RegisterDesktopDialogs(TVDialogRegistry &registry);
