/*
 * Creates an action owned by the given widget, names it and adds it there in one call.
 */
#include "desktop/main/commands/named_action.h"

#include <QAction>
#include <QWidget>

QAction *AddNamedAction(QWidget *to, const QString &name, const QString &text)
{
    auto *action = new QAction(text, to);
    action->setObjectName(name);
    to->addAction(action);
    return action;
}
