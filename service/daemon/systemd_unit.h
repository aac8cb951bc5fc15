#pragma once

#include <QString>
#include <QStringList>

// Installs and removes the daemon as a systemd service. The unit file comes
// from the template compiled into the program (service/systemd/quelvo.service.in).
//
// QUELVO_UNIT_DIR names another unit folder (tests, or a packager's staging
// tree); then the check for a running systemd is left to systemctl, which is
// taken from PATH like every other command.
class TVSystemdUnit {
public:
    // serviceName: "QUELVO258"; description: "Quelvo 2.5.8".
    TVSystemdUnit(const QString &serviceName, const QString &description);

    // "quelvo258.service"
    QString GetUnitName() const { return m_unitName; }
    QString GetUnitFolder() const;
    QString GetUnitPath() const;

    // The unit text for a daemon started as program with the given
    // arguments (each one quoted as systemd needs).
    QString Render(const QString &program, const QStringList &arguments) const;

    // Write the unit, "systemctl daemon-reload", "systemctl enable". Report
    // holds what was done, or why it failed.
    bool Install(const QString &program, const QStringList &arguments, QString &report) const;
    // "systemctl disable --now", remove the unit, "systemctl daemon-reload".
    bool Uninstall(QString &report) const;

    static QString TemplateText();
    // "a b" -> "\"a b\"": ExecStart= splits at blanks and reads C escapes.
    static QString QuoteArgument(const QString &argument);

private:
    bool CheckSystemd(QString &systemctl, QString &error) const;
    static bool RunSystemctl(const QString &systemctl, const QStringList &arguments, QString &error);

    QString m_unitName;
    QString m_description;
};
