/*
 * Each service settings object owns its own database connection settings, which are freed with it.
 */
#include "core/servicesettings.h"

TVWindowsServiceSettings::TVWindowsServiceSettings()
    : m_dbConnectionSettings(std::make_unique<TVDBConnectionSettings>())
{
}

TVWindowsServiceSettings::~TVWindowsServiceSettings() = default;
