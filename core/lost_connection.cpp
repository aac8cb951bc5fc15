#include "core/lost_connection.h"

namespace {

thread_local int t_depth = 0;

// libpq's words for a session that is gone, whoever ended it (a server stop
// or restart, an administrator, the network).
constexpr const char16_t *kSessionGone[] = {
    u"no connection to the server",      u"server closed the connection",
    u"terminating connection",           u"could not send data to server",
    u"could not receive data from server", u"connection to server was lost",
    u"SSL connection has been closed unexpectedly",
};

}  // namespace

TVLostConnectionCleanup::TVLostConnectionCleanup() { ++t_depth; }

TVLostConnectionCleanup::~TVLostConnectionCleanup() { --t_depth; }

bool TVLostConnectionCleanup::IsActive() { return t_depth > 0; }

bool IsStatementFreedOnALostSession(const QString &warning)
{
    if (!warning.startsWith(QStringLiteral("Unable to free statement")))
        return false;
    for (const char16_t *words : kSessionGone) {
        if (warning.contains(QStringView(words), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
