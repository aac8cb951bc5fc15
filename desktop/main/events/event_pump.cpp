#include "desktop/main/events/event_pump.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "core/util.h"
#include "core/status/corvanemonitor.h"

#include <QCoreApplication>
#include <QLocale>

#include <optional>

namespace {

// States the engine reports beyond esRunning; the link carries them as
// numbers from the daemon.
constexpr int kEngineStarting = 2;
constexpr int kEngineStopping = 3;

// The list a database-change notice is about.
std::optional<RefreshStopwatch> ListOfTable(int table)
{
    switch (table) {
    case dctInbox:
        return RefreshStopwatch::Inbox;
    case dctOutbox:
        return RefreshStopwatch::Outbox;
    case dctPhonebook:
        return RefreshStopwatch::Contacts;
    case dctContactGroups:
        return RefreshStopwatch::Groups;
    case dctStatusReports:
        return RefreshStopwatch::StatusReport;
    default:
        return std::nullopt;
    }
}

} // namespace

TVEventPump::TVEventPump(TVEventPumpView &view, RefreshStopwatches &stopwatches, TVCorvaneMonitor &snapshot,
                         const TVClock &clock)
    : m_view(view), m_stopwatches(stopwatches), m_snapshot(snapshot), m_clock(clock)
{
}

QString TVEventPump::ATTraceText(const QDateTime &stamp, const QString &message)
{
    const QLocale locale;
    QString when;
    if (stamp.isValid())
        when = locale.toString(stamp.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
               locale.toString(stamp.time(), QLocale::LongFormat);
    return QStringLiteral("\r\n[") + when + QStringLiteral("]\r\n") + message;
}

QString TVEventPump::EngineStateText(int engineState)
{
    switch (engineState) {
    case esRunning:
        return QCoreApplication::translate("TVEventPump", "[Started]");
    case kEngineStarting:
        return QCoreApplication::translate("TVEventPump", "[Starting...]");
    case kEngineStopping:
        return QCoreApplication::translate("TVEventPump", "[Stopping...]");
    default:
        return QString();
    }
}

QString TVEventPump::EngineNodeText(const TVEventPumpContext &context, const QString &state)
{
    QString link;
    if (context.serviceMode)
        link = QLatin1Char('@') + context.linkHost + QLatin1Char(':') + QString::number(context.linkPort) +
               QLatin1Char(' ');
    return QStringLiteral("Corvane ") + link + state;
}

void TVEventPump::TakeSnapshot(const TVCorvaneMonitor &monitor)
{
    // A snapshot that names no database (the daemon's greeting) is no
    // report of one: the window would otherwise open the embedded default,
    // on this machine, until the real report asks it to start over.
    const QString database = m_snapshot.GetDBConnectionString();
    m_snapshot.Assign(monitor);
    if (monitor.NamesDatabase()) {
        m_reported = true;
        m_engineProblem.clear();
    } else
        m_snapshot.SetDBConnectionString(database);
    const QDateTime inboxStart = m_stopwatches.Get(RefreshStopwatch::Inbox).GetStartTime().GetDateTime();
    const QDateTime reportStart = m_stopwatches.Get(RefreshStopwatch::StatusReport).GetStartTime().GetDateTime();
    const QString infoCode = m_view.GetDeviceInfoCode();
    const TVItemList_SMSServiceStatus &devices = m_snapshot.GetServiceStatusList();
    for (int i = 0; i < devices.GetCount(); ++i) {
        const TVSMSServiceStatus *device = devices.GetItem(i);
        if (!device)
            continue;
        // A device stored messages after the list was last read. (A
        // stopwatch never started counts as long ago.)
        const QDateTime inbox = device->GetLastInboxChange();
        const QDateTime report = device->GetLastStatusReportChange();
        if (inbox.isValid() && (!inboxStart.isValid() || inbox > inboxStart))
            m_stopwatches.Get(RefreshStopwatch::Inbox).Mark();
        if (report.isValid() && (!reportStart.isValid() || report > reportStart))
            m_stopwatches.Get(RefreshStopwatch::StatusReport).Mark();
        if (!infoCode.isEmpty() && device->GetSettings().GetDeviceCode() == infoCode)
            m_view.ShowDeviceInfo(*device);
    }
    m_view.ShowDevices(devices);
    m_view.EnableDeviceEditing(devices.GetCount() > 0);
}

void TVEventPump::Reset()
{
    m_reported = false;
    m_engineProblem.clear();
    m_snapshot.SetDBConnectionString(QString());
    m_snapshot.GetServiceStatusList().Clear();
    m_view.ShowDevices(m_snapshot.GetServiceStatusList());
}

void TVEventPump::Pump(TVGSMObjectContainer &mailbox, const TVEventPumpContext &context)
{
    TVItemList_GSMObject taken;
    mailbox.TakeAllResults(taken);
    QString state;
    bool snapshotSeen = false;
    bool stoppedLook = true;

    for (int index = 0; index < taken.GetCount(); ++index) {
        const TVGSMObject *object = taken.GetItem(index);
        if (!object)
            continue;
        switch (object->GetKind()) {
        case gokLogATCommand: {
            // A trace names its device in the port-name field.
            if (!m_view.IsATWindowShown() || object->GetPortName() != m_view.GetWatchedDeviceCode())
                break;
            const auto *trace = dynamic_cast<const TVGSMServerLog *>(object);
            if (!trace)
                break;
            if (m_view.ATLineCount() > kMaxATLines)
                m_view.ClearAT();
            m_view.AppendAT(ATTraceText(trace->GetTimeStamp(), trace->GetMessage()));
            break;
        }
        case gokMonitor: {
            const auto *monitor = dynamic_cast<const TVCorvaneMonitor *>(object);
            if (!monitor)
                break;
            snapshotSeen = true;
            stoppedLook = false;
            TakeSnapshot(*monitor);
            state = EngineStateText(m_snapshot.GetServerState());
            // What stops the engine's work (a send queue it cannot read)
            // shows where its state does, for as long as it lasts.
            if (!state.isEmpty() && !m_snapshot.GetProblem().isEmpty())
                state += QStringLiteral(" - ") + m_snapshot.GetProblem();
            break;
        }
        case gokLogEvent: {
            // The engine could not open its database: it does nothing
            // until it can, and the window says why (the node turns to
            // "[Stopped]" when the engine stays silent).
            const auto *event = dynamic_cast<const TVGSMServerLog *>(object);
            if (!event || (event->GetCode() != kEventDatabaseConnectFailed && event->GetCode() != kEventDatabaseNoRight))
                break;
            m_engineProblem = event->GetMessage();
            break;
        }
        case gokLogEventDB: {
            const auto *notice = dynamic_cast<const TVGSMServerLogEventDB *>(object);
            if (const std::optional<RefreshStopwatch> list = notice ? ListOfTable(notice->GetTable()) : std::nullopt)
                m_stopwatches.Get(*list).Mark();
            break;
        }
        default:
            break;
        }
    }
    // Everything taken is freed here, handled or not.
    taken.Clear();

    if (TVUtil::MillisecondsSince(m_snapshot.GetTimeStamp(), m_clock) > kSilenceMs) {
        snapshotSeen = true;
        stoppedLook = true;
        m_snapshot.GetServiceStatusList().Clear();
        m_view.ShowDevices(m_snapshot.GetServiceStatusList());
        state = context.serviceMode ? QCoreApplication::translate("TVEventPump", "[Connecting...]")
                                    : QCoreApplication::translate("TVEventPump", "[Stopped]");
    }
    if (snapshotSeen)
        m_view.SetEngineLook(stoppedLook);
    if (!state.isEmpty())
        m_view.SetEngineNodeText(EngineNodeText(context, state));
}
