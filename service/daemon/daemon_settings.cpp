/*
 * Loads the daemon's settings file into the program settings and the link settings, and refuses a
 * file the daemon could not run with. Load sorts the file first (missing, unreadable, not INI, no
 * section for the version) and resolves the log file name early. It then runs its checks in
 * stages: unknown or doubled keys with load refusals, the connection string, the listen address,
 * the time-outs, the port. Each stage runs only when all earlier ones found nothing. Last comes
 * the default-password policy, which adds warning notes or refuses the file.
 */
#include "service/daemon/daemon_settings.h"

#include "core/event_codes.h"
#include "core/settings/servicesettings.h"
#include "core/settings/settings_keys.h"
#include "service/daemon/daemon_paths.h"
#include "store/db/db_connection_string.h"

#include <QFile>
#include <QHostAddress>

#include <pwd.h>
#include <unistd.h>

namespace {


QString currentUser()
{
    // getpwuid gives null when the effective uid has no passwd entry; the number is shown then.
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

// Opens the file again to get the system's reason; when this open succeeds, the fixed text "not
// readable" is returned.
QString readError(const QString &fileName)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        return QStringLiteral("not readable");
    return file.errorString();
}

// "line 5: Services/ConnectPassword: ..." with the key relative to the
// version's section, as an administrator writes it.
QString describeRefusals(const QList<TVSettingsRefusal> &refusals, const QString &group)
{
    QStringList lines;
    for (TVSettingsRefusal refusal : refusals) {
        // For group "G", key "G/Services/Port" becomes "Services/Port"; a line of 0 leaves out the
        // "line N:" part.
        if (refusal.key.startsWith(group + u'/'))
            refusal.key = refusal.key.mid(group.size() + 1);
        lines << (refusal.line > 0 ? QStringLiteral("line %1: %2: %3").arg(refusal.line).arg(refusal.key, refusal.reason)
                                   : QStringLiteral("%1: %2").arg(refusal.key, refusal.reason));
    }
    return lines.join(QStringLiteral("; "));
}

// A refusal of a key of the version's Services group, with its line (0 when
// the file does not hold it: a built-in default).
TVSettingsRefusal servicesRefusal(const TVSettingsScan &scan, const QString &group, const QString &name,
                                  const QString &reason)
{
    const QString key = group + QStringLiteral("/Services/") + name;
    const auto it = scan.constFind(key);
    return {key, it == scan.constEnd() ? 0 : it->line, reason};
}

// Keys of the file no part of the program takes, and keys given twice.
QList<TVSettingsRefusal> checkKeys(const TVSettingsScan &scan, const QString &group)
{
    // The link's address key under Services is added so that the check does not report it as
    // unknown.
    QStringList known = TVProgramSettings_Vantrel20::KnownKeys();
    known << QStringLiteral("Services/") + TVSMSGatewayDataLinkSettings::AddressValueName();
    return TVSettingsKeyCheck::Check(scan, group, known);
}

// The engine's database as the daemon would open it: a driver or key it does
// not know is refused now, not retried for ever. Whether the server answers
// is the engine's to find out (and to retry).
QList<TVSettingsRefusal> checkConnectionString(const TVProgramSettings_Vantrel20 &program, const TVSettingsScan &scan,
                                               const QString &group)
{
    auto lock = program.Lock();
    const QString text = program.GetServerSettings().GetDBConnectionSettings().GetConnectionString();
    const TVDBConnectionStringResult parsed = ParseDBConnectionString(text);
    // Only the parse result decides: a null params means a refusal carrying the parser's error.
    if (parsed.params)
        return {};
    return {servicesRefusal(scan, group, QStringLiteral("DBConnectionString"), parsed.error)};
}

// The engine's time-outs: a value the engine could not use would otherwise
// turn into a built-in one without a word.
QList<TVSettingsRefusal> checkTimeouts(const TVProgramSettings_Vantrel20 &program, const TVSettingsScan &scan,
                                       const QString &group)
{
    // A day: longer is no time-out, and the drivers take milliseconds in 32 bits.
    constexpr int kMaxSeconds = 86400;
    // Both values are copied under the lock and checked after it is released.
    int command = 0;
    int connect = 0;
    {
        auto lock = program.Lock();
        const TVDBConnectionSettings &db = program.GetServerSettings().GetDBConnectionSettings();
        command = db.GetCommandTimeout();
        connect = db.GetConnectionTimeout();
    }
    QList<TVSettingsRefusal> refusals;
    const auto check = [&](const QString &name, int seconds) {
        // For example 0 or 90000 is refused with its value, while 30 passes.
        if (seconds < 1 || seconds > kMaxSeconds)
            refusals.append(servicesRefusal(scan, group, name,
                                            QStringLiteral("%1 is not a time-out in seconds (1 to %2)")
                                                .arg(seconds)
                                                .arg(kMaxSeconds)));
    };
    check(QStringLiteral("DBConnectionTimeout"), connect);
    check(QStringLiteral("DBCommandTimeout"), command);
    return refusals;
}

}  // namespace

QString TVDaemonSettings::GetLogFileName() const
{
    auto lock = program->Lock();
    return program->GetServerSettings().GetLogFileName();
}

TVDaemonSettings TVDaemonSettings::Load(const QString &fileName, bool named)
{
    TVDaemonSettings s;
    s.fileName = fileName;
    s.named = named;
    s.program = std::make_unique<TVProgramSettings_Vantrel20>();
    TVProgramSettings_Vantrel20 &program = *s.program;
    const QString group = program.GetSettingsGroup();

    // A missing file is fatal only when named is true; otherwise the built-in defaults run and a
    // note says so.
    switch (TVSettingsFile::CheckReadable(fileName)) {
    case TVSettingsFile::Status::Missing:
        if (named) {
            s.error = QStringLiteral("the settings file %1 does not exist").arg(fileName);
            return s;
        }
        s.notes.append({kEventServiceStarting, QStringLiteral("no settings file at %1; running on the built-in defaults").arg(fileName)});
        break;
    case TVSettingsFile::Status::AccessError:
        s.error = QStringLiteral("cannot read the settings file %1: %2 (the daemon runs as user %3)")
                      .arg(fileName, readError(fileName), currentUser());
        return s;
    case TVSettingsFile::Status::FormatError:
        s.error = QStringLiteral("%1 is not a settings file (INI text)").arg(fileName);
        return s;
    case TVSettingsFile::Status::Ok:
        // Valid INI without a section for this version still fails here.
        if (!program.Load(fileName)) {
            s.error = QStringLiteral("%1 holds no settings for version %2 (a section [%3])")
                          .arg(fileName, program.GetVersionText(), group);
            return s;
        }
        s.fileRead = true;
        break;
    }

    {
        // Known as soon as possible, so even a refusal below reaches the log.
        auto lock = program.Lock();
        TVCorvaneSettings_Server &server = program.GetServerSettings();
        // An empty or relative name is placed in the log folder, and the resolved path replaces
        // the stored one.
        server.SetLogFileName(TVDaemonPaths::ResolveLogFile(server.GetLogFileName(), program.GetDefaultLogFileName()));
    }
    const TVLinkSettingsLoad link = TVLinkSettingsLoad::From(program, fileName);
    s.link = link.settings;
    s.versionText = link.versionText;
    const TVSettingsScan scan = s.fileRead ? TVSettingsFile::ScanValues(fileName) : TVSettingsScan();
    QList<TVSettingsRefusal> refusals = checkKeys(scan, group) + program.GetLoadRefusals() + link.refusals;
    // Each later check runs only on an empty list, so one error text reports one stage's refusals.
    if (refusals.isEmpty())
        refusals = checkConnectionString(program, scan, group);
    QHostAddress address;
    // address, parsed here, is reused by the loopback test of the password policy below.
    if (refusals.isEmpty() && !s.link.GetListenAddress(address)) {
        refusals.append(servicesRefusal(scan, group, TVSMSGatewayDataLinkSettings::AddressValueName(),
                                        QStringLiteral("\"%1\" is not an IP address (leave it empty to listen on all "
                                                       "addresses)")
                                            .arg(s.link.GetAddressText())));
    }
    if (refusals.isEmpty())
        refusals = checkTimeouts(program, scan, group);
    // For example port 0 or 70000 is refused and sets errorCode to kEventInvalidPort.
    if (refusals.isEmpty() && (s.link.GetPort() <= 0 || s.link.GetPort() > 65535)) {
        refusals.append(servicesRefusal(scan, group, QStringLiteral("SMSServerPort"),
                                        QStringLiteral("%1 is not a TCP port (1 to 65535)").arg(s.link.GetPort())));
        s.errorCode = kEventInvalidPort;
    }
    if (!refusals.isEmpty()) {
        s.error = QStringLiteral("cannot use %1: %2").arg(fileName, describeRefusals(refusals, group));
        return s;
    }

    // where names the Services group when the file was read, else only the file, for the hints
    // below.
    const QString where = s.fileRead ? QStringLiteral("the Services group of %1").arg(fileName)
                                     : QStringLiteral("a settings file (%1)").arg(fileName);
    // A password of only spaces counts as empty.
    if (s.link.GetPassword().trimmed().isEmpty()) {
        const TVSettingsRefusal empty = servicesRefusal(
            scan, group, QStringLiteral("ConnectPassword"),
            QStringLiteral("the password of the service link is empty; choose one"));
        s.error = QStringLiteral("cannot use %1: %2").arg(fileName, describeRefusals({empty}, group));
        s.errorCode = kEventInvalidPassword;
        return s;
    }
    // With the default password, no address means listening on localhost only with a warning, a
    // loopback address is kept with a warning, and any other address is refused.
    if (s.link.UsesDefaultPassword()) {
        if (s.link.GetAddressText().trimmed().isEmpty()) {
            // The public password never opens the link to the network.
            s.link.SetAddressText(QHostAddress(QHostAddress::LocalHost).toString());
            s.notes.append({kEventInvalidPassword,
                            QStringLiteral("WARNING: the service link has the built-in default password, so it "
                                           "listens on 127.0.0.1 only. Set ConnectPassword (and SMSServerAddress) in "
                                           "%1 to reach it from other machines.")
                                .arg(where)});
        } else if (address.isLoopback()) {
            s.notes.append({kEventInvalidPassword,
                            QStringLiteral("WARNING: the service link accepts the built-in default password on %1; "
                                           "anyone on this machine can start and stop devices. Set ConnectPassword in %2.")
                                .arg(s.link.GetAddressText(), where)});
        } else {
            // errorCode marks this as a password failure, as for an empty password.
            s.error = QStringLiteral("the built-in default password of the service link is public and is accepted only "
                                     "on a loopback address, but SMSServerAddress=%1; set ConnectPassword in %2")
                          .arg(s.link.GetAddressText(), where);
            s.errorCode = kEventInvalidPassword;
            return s;
        }
    }
    // An empty error means the settings are usable; notes may still carry warnings.
    return s;
}
