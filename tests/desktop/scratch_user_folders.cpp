// The desktop program reads its settings from the user's folder or the
// machine's (/etc/quelvo), and the engine a main window runs puts its log
// into the user's data folder ($XDG_DATA_HOME/quelvo). For the tests, folders
// that end with the test program, never those of whoever runs them: a main
// window whose engine found the machine's gateway database would report it,
// and the window would leave the test's database for it.
//
// Until a test names its own, the settings file (QUELVO_CONFIG) is a scratch
// one whose database is a file that does not exist, so that an engine started
// by a window finds no database and drives no modem.

#include "core/settings/programsettings.h"
#include "core/settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ScratchUserFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        const QDir dir(m_dir->path());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("data")) && dir.mkpath(QStringLiteral("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));

        const QString file = dir.filePath(QStringLiteral("quelvo.conf"));
        TVProgramSettings_Vantrel20 settings;
        settings.SetScope(TVSettingsScope::User);
        settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString(
            QStringLiteral("Driver=QSQLITE;Database=") + dir.filePath(QStringLiteral("absent.db")));
        settings.GetServerSettings().SetLogFileName(dir.filePath(QStringLiteral("engine_LOG.txt")));
        ASSERT_TRUE(settings.SaveToRegistry(file)) << settings.GetLastErrorText().toStdString();
        qputenv(TVSettingsLocation::EnvironmentVariable(), QFile::encodeName(file));
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

const ::testing::Environment *const kScratchUserFolders = ::testing::AddGlobalTestEnvironment(new ScratchUserFolders);

}  // namespace
