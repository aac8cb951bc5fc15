#pragma once

#include "store/db/db_error.h"

#include <QSqlDatabase>

// Whether the gateway can write on the connection: a row is written into the
// send log and taken back at once. The engine records every SMS it sends; on
// a database it cannot write (a read-only file, a role without the right, a
// server in read-only mode) the results of its sends would be lost and the
// messages sent again. No error when the write went through.
TVDBError ProbeWrite(const QSqlDatabase &db);
