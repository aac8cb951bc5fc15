/*
 * Checks the default values of the client settings and of its database connection settings. It
 * also checks that the server settings report one log file name when made alone and another when
 * taken from the program settings that own them.
 */
#include "core/settings/programsettings.h"
#include "core/settings/servicesettings.h"

#include <gtest/gtest.h>

namespace {

TEST(TVCorvaneSettings, ClientDefaults)
{
    TVCorvaneSettings_Client client;
    EXPECT_EQ(client.GetSMSServerPort(), 2026);
    EXPECT_EQ(client.GetConnectPassword(), "KWTLORBAX580");
    EXPECT_EQ(client.GetSMSServerHost(), "localhost");
    EXPECT_EQ(client.GetClientConnectMode(), 0);
    const TVDBConnectionSettings &db = client.GetDBConnectionSettings();
    EXPECT_TRUE(db.GetConnectionString().isEmpty());
    EXPECT_EQ(db.GetCommandTimeout(), 14);
    EXPECT_EQ(db.GetConnectionTimeout(), 7);
    EXPECT_FALSE(db.GetLoginPrompt());
}

TEST(TVCorvaneSettings, ServerLogFileNameDependsOnItsOwner)
{
    TVCorvaneSettings_Server alone;
    EXPECT_EQ(alone.GetLogFileName(), "quelvolog.txt");
    EXPECT_TRUE(alone.GetEnableLog());
    // The same server settings type, this time reached through its owner.
    TVProgramSettings_Vantrel20 program;
    EXPECT_EQ(program.GetServerSettings().GetLogFileName(), "QUELVO258_LOG.txt");
}

} // namespace
