/*
 * Gives each service settings object its own database settings, which the getters dereference
 * unchecked.
 */
#include "core/settings/servicesettings.h"

TVWindowsServiceSettings::TVWindowsServiceSettings()
    : m_dbConnectionSettings(std::make_unique<TVDBConnectionSettings>())
{
}

TVWindowsServiceSettings::~TVWindowsServiceSettings() = default;
