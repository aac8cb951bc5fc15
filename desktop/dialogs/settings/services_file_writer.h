#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class TVCommandRunner;
class TVProgramSettings_Vantrel20;

// Puts the "Services" group of the settings (the engine's database, log and
// link) into the file the daemon reads, which is usually not the desktop
// program's own file and often writable by root only. Nothing else of that
// file changes.
//
// When the file cannot be written by this user, the group goes through
// pkexec: the settings are written into a private temporary file and the
// helper program corvane_services, run as root, copies the group over.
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
    // Writes the group now; false with the reason.
    static bool Write(const TVProgramSettings_Vantrel20 &settings, const QString &file, QString &error);
    // Writes the group as administrator; done on the GUI thread.
    void WriteAsAdministrator(const TVProgramSettings_Vantrel20 &settings, const QString &file, Done done);

    // The helper's work: the group of the settings file from into the file
    // into. Returns the process exit code; errors go to error.
    static int RunHelper(const QStringList &arguments, QString &error);

private:
    Options m_options;
    TVCommandRunner *m_runner; // child
};
