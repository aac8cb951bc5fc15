#pragma once

#include "store/db/db_connection.h"

class TVDBConnectionSettings;

// Opens connection for one database step of a task run, on the calling
// thread and under a name of its own. False (the reason in the
// connection's last error) when the database cannot be reached.
bool OpenTaskConnection(TVDBConnection &connection, const TVDBConnectionSettings &settings);
