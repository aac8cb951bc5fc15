#pragma once

// Keeps a desktop test away from the user's and the machine's gateway: the
// program's settings file is one in a temporary folder (QUELVO_CONFIG), whose
// database is given by the test (by default a file that does not exist, so
// an engine started by a main window finds no database and drives no
// modem), with the log file beside it; and local sockets of the single
// instance go into that folder too (TMPDIR), so test programs that run side
// by side never see each other. Both variables are restored afterwards.

#include "core/settings/programsettings.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class ScopedDesktopSettings {
public:
    explicit ScopedDesktopSettings(const QString &databaseFile = QString())
        : m_oldConfig(qgetenv("QUELVO_CONFIG")), m_oldTmp(qgetenv("TMPDIR")),
          m_hadConfig(qEnvironmentVariableIsSet("QUELVO_CONFIG")), m_hadTmp(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("QUELVO_CONFIG", Path().toLocal8Bit());
        qputenv("TMPDIR", m_dir.path().toLocal8Bit());
        SetDatabaseFile(databaseFile.isEmpty() ? m_dir.filePath(QStringLiteral("absent.db")) : databaseFile);
    }
    ~ScopedDesktopSettings()
    {
        Restore("QUELVO_CONFIG", m_hadConfig, m_oldConfig);
        Restore("TMPDIR", m_hadTmp, m_oldTmp);
    }
    ScopedDesktopSettings(const ScopedDesktopSettings &) = delete;
    ScopedDesktopSettings &operator=(const ScopedDesktopSettings &) = delete;

    QString Path() const { return m_dir.filePath(QStringLiteral("quelvo.conf")); }
    QString Folder() const { return m_dir.path(); }
    QString LogPath() const { return m_dir.filePath(QStringLiteral("engine_LOG.txt")); }

    // Loads the file, lets edit change the settings and saves them.
    void Edit(const std::function<void(TVProgramSettings_Vantrel20 &)> &edit)
    {
        TVProgramSettings_Vantrel20 settings;
        settings.SetScope(TVSettingsScope::User);
        settings.LoadFromLocalMachine();
        edit(settings);
        settings.SaveToRegistry(Path());
    }

    void SetDatabaseFile(const QString &file)
    {
        Edit([&](TVProgramSettings_Vantrel20 &settings) {
            settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString(
                QStringLiteral("Driver=QSQLITE;Database=") + file);
            settings.GetServerSettings().SetLogFileName(LogPath());
        });
    }

private:
    static void Restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
    QByteArray m_oldTmp;
    bool m_hadConfig;
    bool m_hadTmp;
};
