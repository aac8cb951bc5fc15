#include "service/daemon/systemd_unit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const char *const kUnitDirVariable = "QUELVO_UNIT_DIR";
const QString kDefaultUnitFolder = QStringLiteral("/etc/systemd/system");
// Present while systemd is the init system (what sd_booted() checks).
const QString kSystemdRuntimeFolder = QStringLiteral("/run/systemd/system");
constexpr int kSystemctlTimeoutMs = 60000;

}  // namespace

// Outside any namespace: the macro declares the resource's initialiser.
static void initTemplateResource() { Q_INIT_RESOURCE(quelvo_unit); }

TVSystemdUnit::TVSystemdUnit(const QString &serviceName, const QString &description)
    : m_unitName(serviceName.toLower() + QStringLiteral(".service")), m_description(description)
{
}

QString TVSystemdUnit::GetUnitFolder() const
{
    const QString folder = qEnvironmentVariable(kUnitDirVariable);
    return folder.isEmpty() ? kDefaultUnitFolder : folder;
}

QString TVSystemdUnit::GetUnitPath() const { return QDir(GetUnitFolder()).filePath(m_unitName); }

QString TVSystemdUnit::TemplateText()
{
    initTemplateResource();
    QFile file(QStringLiteral(":/service/systemd/quelvo.service.in"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString TVSystemdUnit::QuoteArgument(const QString &argument)
{
    bool plain = !argument.isEmpty();
    for (const QChar c : argument) {
        if (c.isSpace() || c == u'"' || c == u'\'' || c == u'\\' || c == u'$' || c == u'%' || c == u';')
            plain = false;
    }
    if (plain)
        return argument;
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        if (c == u'$')
            quoted += u'$';  // "$$" is a literal dollar
        if (c == u'%')
            quoted += u'%';  // "%%" is a literal percent
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

QString TVSystemdUnit::Render(const QString &program, const QStringList &arguments) const
{
    QStringList command{QuoteArgument(program)};
    for (const QString &argument : arguments)
        command << QuoteArgument(argument);
    QString text = TemplateText();
    text.replace(QStringLiteral("@UNIT_NAME@"), m_unitName);
    text.replace(QStringLiteral("@DESCRIPTION@"), m_description);
    text.replace(QStringLiteral("@EXEC_START@"), command.join(u' '));
    return text;
}

bool TVSystemdUnit::CheckSystemd(QString &systemctl, QString &error) const
{
    systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty()) {
        error = QStringLiteral("systemd not found: there is no systemctl on PATH, so the service cannot be "
                               "installed or removed. Start quelvo25 from the supervisor of this system instead.");
        return false;
    }
    if (qEnvironmentVariableIsEmpty(kUnitDirVariable) && !QFileInfo(kSystemdRuntimeFolder).isDir()) {
        error = QStringLiteral("systemd is not running on this system (%1 does not exist), so the service cannot "
                               "be installed or removed. Start quelvo25 from the supervisor of this system instead.")
                    .arg(kSystemdRuntimeFolder);
        return false;
    }
    return true;
}

bool TVSystemdUnit::RunSystemctl(const QString &systemctl, const QStringList &arguments, QString &error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(systemctl, arguments);
    const QString command = QStringLiteral("systemctl ") + arguments.join(u' ');
    if (!process.waitForStarted() || !process.waitForFinished(kSystemctlTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        error = QStringLiteral("%1 did not run: %2").arg(command, process.errorString());
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("%1 failed (exit code %2): %3")
                    .arg(command)
                    .arg(process.exitCode())
                    .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

bool TVSystemdUnit::Install(const QString &program, const QStringList &arguments, QString &report) const
{
    QString systemctl;
    if (!CheckSystemd(systemctl, report))
        return false;
    const QString text = Render(program, arguments);
    if (text.isEmpty()) {
        report = QStringLiteral("the unit template is missing from this program");
        return false;
    }
    const QString path = GetUnitPath();
    if (!QDir().mkpath(GetUnitFolder())) {
        report = QStringLiteral("cannot create the unit folder %1 (run as root?)").arg(GetUnitFolder());
        return false;
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        report = QStringLiteral("cannot write %1: %2 (run as root?)").arg(path, file.errorString());
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    if (!RunSystemctl(systemctl, {QStringLiteral("daemon-reload")}, report)
        || !RunSystemctl(systemctl, {QStringLiteral("enable"), m_unitName}, report)) {
        report = QStringLiteral("%1 was written, but: %2").arg(path, report);
        return false;
    }
    report = QStringLiteral("Installed %1 (%2) as %3 and enabled it.\nStart it with: systemctl start %1\n"
                            "Follow its log with: journalctl -u %1 -f")
                 .arg(m_unitName, m_description, path);
    return true;
}

bool TVSystemdUnit::Uninstall(QString &report) const
{
    QString systemctl;
    if (!CheckSystemd(systemctl, report))
        return false;
    const QString path = GetUnitPath();
    if (!QFileInfo::exists(path)) {
        report = QStringLiteral("%1 is not installed (no %2)").arg(m_unitName, path);
        return false;
    }
    if (!RunSystemctl(systemctl, {QStringLiteral("disable"), QStringLiteral("--now"), m_unitName}, report))
        return false;
    if (!QFile::remove(path)) {
        report = QStringLiteral("%1 is disabled, but %2 cannot be removed (run as root?)").arg(m_unitName, path);
        return false;
    }
    if (!RunSystemctl(systemctl, {QStringLiteral("daemon-reload")}, report)) {
        report = QStringLiteral("%1 was removed, but: %2").arg(path, report);
        return false;
    }
    report = QStringLiteral("Stopped, disabled and removed %1 (%2).").arg(m_unitName, path);
    return true;
}
