#pragma once

#include <vector>

// The local ports of this process's TCP connections to the given server
// port, read from /proc. A test that must cut the database sessions of the
// code under test finds them by these ports (pg_stat_activity.client_port)
// without touching the sessions of other test processes on the same server.
std::vector<int> OwnTcpClientPorts(int serverPort);
