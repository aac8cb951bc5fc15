#pragma once

#include <QObject>
#include "core/settings/settings_text.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class TVCommandRunner;
class TVProgramSettings_Vantrel20;

// Puts changed "Services" values (the engine's database, log and link) into
// the file the daemon reads, which is usually not the desktop program's own
// file and often writable by root only. Only those keys change, where they
// stand (TVSettingsText): the file's comments, its other keys and their
// order stay as they were.
//
// When the file cannot be written by this user, the values go through
// pkexec: they are written into a private temporary file and the helper
// program corvane_services, run as root, puts them into the file.
class TVServicesFileWriter : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, const QString &error)>;

    struct Options {
        // corvane_services: beside this program, else on PATH.
        QString helperProgram;
        QString pkexec = QStringLiteral("pkexec");
        // pkexec waits for the administrator's password.
        std::chrono::milliseconds timeout{300000};
    };

    explicit TVServicesFileWriter(const Options &options, QObject *parent = nullptr);
    static Options DefaultOptions();

    // The daemon's settings file: QUELVO_CONFIG when set, else
    // /etc/quelvo/quelvo.conf.
    static QString DaemonFile();
    // The desktop program's own file for the settings' scope.
    static QString OwnFile(const TVProgramSettings_Vantrel20 &settings);

    // This user can write the file (or create it).
    static bool CanWrite(const QString &file);
    // The version's group the values sit in ("SOFTWARE/Quelvo/PC Vantrel/2.5.8").
    static QString Group();
    // Writes the values (paths below the group) now; false with the reason.
    static bool Write(const QList<TVSettingsChange> &values, const QString &file, QString &error);
    // Writes them as administrator; done on the GUI thread.
    void WriteAsAdministrator(const QList<TVSettingsChange> &values, const QString &file, Done done);

    // The helper's work: the "Services" values the settings file from holds
    // go into the file into; any other key of from is refused. Returns the
    // process exit code; errors go to error.
    static int RunHelper(const QStringList &arguments, QString &error);

private:
    Options m_options;
    TVCommandRunner *m_runner; // child
};
