/*
 * Copies database connection settings between objects and gives the connection string in masked
 * form for display.
 */
#include "core/settings/dbconnectionsettings.h"

#include "core/settings/connectionstring.h"

TVDBConnectionSettings::~TVDBConnectionSettings() = default;

void TVDBConnectionSettings::Assign(const TVDBConnectionSettings &other)
{
    // Self-assignment returns early. All four fields are plain values, so the order of copying
    // does not matter.
    if (&other == this)
        return;
    m_commandTimeout = other.m_commandTimeout;
    m_connectionString = other.m_connectionString;
    m_connectionTimeout = other.m_connectionTimeout;
    m_loginPrompt = other.m_loginPrompt;
}

QString TVDBConnectionSettings::GetMaskedConnectionString() const
{
    // The stored string is parsed afresh and left unchanged; only the returned copy is masked.
    return TVConnectionString::Masked(m_connectionString);
}
