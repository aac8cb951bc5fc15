#pragma once

#include <QString>
#include <QStringList>

// Installs and removes the daemon as a systemd service. The unit file comes
// from the template compiled into the program (service/systemd/quelvo.service.in).
// The service runs as its own system user (ServiceUser, in group dialout),
// sandboxed; --install creates the user when it is missing.
//
// Every command (systemctl, getent, useradd, userdel) is taken from PATH.
// QUELVO_UNIT_DIR names another unit folder (tests, or a packager's staging
// tree); then the check for a running systemd is left to systemctl.
class TVSystemdUnit {
public:
    static QString ServiceUser() { return QStringLiteral("quelvo"); }
    // The settings file a unit without --config reads.
    static QString DefaultConfigFile() { return QStringLiteral("/etc/quelvo/quelvo.conf"); }

    // serviceName: "QUELVO258"; description: "Quelvo 2.5.8".
    TVSystemdUnit(const QString &serviceName, const QString &description);

    // "quelvo258.service"
    QString GetUnitName() const { return m_unitName; }
    QString GetUnitFolder() const;
    QString GetUnitPath() const;

    // The unit text for a daemon started as program with the given
    // arguments (each one quoted as systemd needs).
    QString Render(const QString &program, const QStringList &arguments) const;

    // Writes the unit for program (the installed binary, never one in a
    // build tree), creates the service user when missing, lets it read the
    // settings file, then "systemctl daemon-reload" and "systemctl enable".
    // configFile: the --config the unit passes on; empty keeps the one an
    // earlier unit passed (or none). When a step fails, what this run wrote
    // is taken back. Report holds what was done, or why it failed.
    bool Install(const QString &program, const QString &configFile, QString &report) const;
    // "systemctl disable --now", removes the unit, "systemctl daemon-reload".
    // The unit is removed even when systemctl fails; false then, and report
    // says what could not be done.
    bool Uninstall(QString &report) const;

    static QString TemplateText();
    // "a b" -> "\"a b\"": ExecStart= splits at blanks and reads C escapes.
    static QString QuoteArgument(const QString &argument);
    // The words of an ExecStart= line as systemd reads them (the reverse of
    // QuoteArgument).
    static QStringList SplitCommandLine(const QString &line);
    // The --config an installed unit text passes, or empty.
    static QString ConfigFileOf(const QString &unitText);
    // The CMake build tree the file lies in (a folder above it holding
    // CMakeCache.txt), or empty.
    static QString BuildTreeOf(const QString &file);

private:
    bool CheckSystemd(QString &systemctl, QString &error) const;
    static bool RunCommand(const QString &program, const QStringList &arguments, QString &error,
                           QString *output = nullptr);

    QString m_unitName;
    QString m_description;
};
