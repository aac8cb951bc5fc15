/*
 * Opens a task's database connection, passing Open the settings and the fixed name "task".
 */
#include "tasks/task_connection.h"

bool OpenTaskConnection(TVDBConnection &connection, const TVDBConnectionSettings &settings)
{
    return connection.Open(settings, QStringLiteral("task"));
}
