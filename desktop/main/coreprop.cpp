/*
 * Resolves the shared connection to its live QSqlDatabase handle on each call.
 */
#include "desktop/main/coreprop.h"

#include "store/db/db_connection.h"

QSqlDatabase TVCoreProp::Database() const
{
    if (!m_connection || !m_connection->IsOpen())
        return {};
    return m_connection->Database();
}
