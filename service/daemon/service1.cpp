#include "service/daemon/service1.h"

#include "core/settings/programsettings.h"
#include "core/settings/settingsfile.h"
#include "service/daemon/daemon_engine.h"
#include "service/daemon/daemon_paths.h"

TService1::TService1() : m_log(TVProgramSettings_Vantrel20().GetProductTitle())
{
    const TVProgramSettings_Vantrel20 settings;  // only the version numbers; nothing is read
    m_serviceName = settings.GetServiceName();
    m_versionText = settings.GetVersionText();
    m_displayName = QStringLiteral("Quelvo ") + m_versionText;
}

TService1::~TService1() { FreeLinkServer(); }

bool TService1::ServiceStart(QString &errorText)
{
    const QString fileName = TVSettingsLocation::PathForReading(TVSettingsScope::System);
    // The engine gets this very object, with the log file made absolute.
    std::unique_ptr<TVProgramSettings_Vantrel20> settings = std::make_unique<TVProgramSettings_Vantrel20>();
    TVProgramSettings_Vantrel20 &program = *settings;
    const bool fileRead = program.Load(fileName);
    const QString logFile = TVDaemonPaths::ResolveLogFile(program.GetServerSettings().GetLogFileName(),
                                                          program.GetDefaultLogFileName());
    program.GetServerSettings().SetLogFileName(logFile);
    QString logError;
    if (!m_log.SetFile(logFile, logError))
        m_log.Note(QStringLiteral("quelvo25: %1; log events go to standard error only").arg(logError));

    m_log.Event(EventStarting, QStringLiteral("%1, settings file %2, log file %3")
                                   .arg(m_displayName, fileName, logFile));
    if (!fileRead)
        m_log.Event(EventStarting, QStringLiteral("%1; running on the built-in defaults").arg(program.GetLastErrorText()));
    for (const QString &warning : program.GetLoadWarnings())
        m_log.Event(EventStarting, warning);

    const TVLinkSettingsLoad link = TVLinkSettingsLoad::From(program, fileName);
    for (const QString &warning : link.warnings)
        m_log.Event(EventStarting, warning);
    QHostAddress address;
    if (!link.settings.GetListenAddress(address)) {
        errorText = QStringLiteral("%1=\"%2\" in %3 is not an IP address (leave it empty to listen on all addresses)")
                        .arg(TVSMSGatewayDataLinkSettings::AddressValueName(), link.settings.GetAddressText(), fileName);
        return false;
    }
    if (link.settings.GetPort() <= 0 || link.settings.GetPort() > 65535) {
        m_log.Event(EventBadPort, QString::number(link.settings.GetPort()));
        errorText = QStringLiteral("SMSServerPort=%1 in %2 is not a TCP port (1 to 65535)")
                        .arg(link.settings.GetPort())
                        .arg(fileName);
        return false;
    }
    if (link.settings.UsesDefaultPassword()) {
        m_log.Event(EventWeakPassword,
                    QStringLiteral("WARNING: the service link accepts the built-in default password; anyone who "
                                   "reaches port %1 can start and stop devices. Set ConnectPassword in the "
                                   "Services group of %2.")
                        .arg(link.settings.GetPort())
                        .arg(fileName));
    }

    TVCorvaneOptions options;
    options.logWriter.echo = [this](const QString &line) { m_log.EchoLine(line); };
    auto engineSettings = std::make_shared<std::unique_ptr<TVProgramSettings_Vantrel20>>(std::move(settings));
    const TVEngineFactory engineFactory = [this, engineSettings, options](TVGSMObjectContainer &mailbox) {
        auto engine = std::make_unique<TVDaemonEngine>(mailbox, std::move(*engineSettings), options);
        m_engine = engine.get();
        return engine;
    };
    m_linkServer = std::make_unique<TVCorvane_TCPServer>(
        link.settings, link.versionText, engineFactory,
        [this](int code, const QString &message) { m_log.Event(code, message); });
    // While the engine runs, the daemon's lines join its log writer, so the
    // file keeps the order in which things happened.
    m_log.SetForward([this](int code, const QString &message) { m_engine->GetEngine().PostLogEvent(code, message); });
    m_started = true;
    return true;
}

void TService1::ServiceStop(const QString &reason)
{
    if (!m_started)
        return;
    m_started = false;
    m_log.Event(EventStopping, reason);
    FreeLinkServer();
    m_log.Event(EventStopped, QString());
}

void TService1::FreeLinkServer()
{
    m_log.SetForward({});
    m_linkServer.reset();
    m_engine = nullptr;
}
