#pragma once

#include <QString>

class QAction;
class QWidget;

// Adds an action with the object name tests and shortcuts find it by
// ("action" + the command) to a menu, tool bar or widget, which owns it.
QAction *AddNamedAction(QWidget *to, const QString &name, const QString &text);
