/*
 * Turns a TaskMode code into the name the task log shows for it, with an empty string for any code
 * outside the five modes.
 */
#include "tasks/task_types.h"

QString TaskModeText(int mode)
{
    switch (mode) {
    case tmNotSet:
        return QStringLiteral("Not Set");
    case tmInterval:
        return QStringLiteral("Interval");
    case tmScheduled:
        return QStringLiteral("Scheduled");
    case tmEvent:
        return QStringLiteral("Event");
    case tmEventExecuteOnce:
        return QStringLiteral("Event execute once");
    default:
        return {};
    }
}
