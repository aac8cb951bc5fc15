/*
 * Holds one device's status: its own fields sit behind a mutex and are read and written through
 * the Read and Write helpers, beside an owned modem status and settings object. Assign copies
 * another status in two locked phases and keeps this object's creation time. The text methods map
 * the service status, the modem's registration and its current process to translated display
 * strings, with a stop reason built from the modem's last errors. CopyFrom and
 * AddServiceStatusCopy fill lists with independent copies made through Assign.
 */
#include "core/status/smsservicestatus.h"

#include "core/gsm_texts.h"
#include "core/util.h"
#include "core/wall_clock.h"

#include <QCoreApplication>

namespace {

// Every display string is looked up in the TVSMSServiceStatus translation context, so translations
// must be filed under that name.
QString Translated(const char *text) { return QCoreApplication::translate("TVSMSServiceStatus", text); }

}  // namespace

TVSMSServiceStatus::TVSMSServiceStatus()
    : m_deviceStatus(std::make_unique<TVGSMDeviceStatus>()), m_settings(std::make_unique<TVSMSServiceSettings>())
{
    // The creation time is stamped once here; Assign later keeps it, so a copy carries the time it
    // was made, not the source's.
    StampCreated();
}

TVSMSServiceStatus::~TVSMSServiceStatus() = default;

TVSMSServiceStatus::Fields TVSMSServiceStatus::Snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_fields;
}

void TVSMSServiceStatus::SetID(const QString &id)
{
    TVGSMObject::SetID(id);
    m_deviceStatus->SetID(id);
    m_settings->SetID(id);
}

void TVSMSServiceStatus::Assign(const TVSMSServiceStatus &other)
{
    if (&other == this)
        return;
    // Everything of other is read under other's lock into locals, then
    // written under ours: holding both could deadlock two threads that
    // assign a pair of statuses to each other.
    TVSMSServiceSettings settings;
    Fields fields;
    {
        std::lock_guard lock(other.m_lock);
        settings.Assign(*other.m_settings);
        fields = other.m_fields;
    }
    // The id is fixed while other is shared, so it needs no lock.
    SetID(other.GetID());
    {
        std::lock_guard lock(m_lock);
        m_settings->Assign(settings);
        // The creation time read from other is swapped for this object's own before the fields are
        // stored, which is how the copy keeps its own creation time.
        fields.created = m_fields.created;
        m_fields = fields;
    }
    // The modem status is copied last and outside this object's lock, so a reader may briefly see
    // the new fields beside the old modem status.
    m_deviceStatus->Assign(*other.m_deviceStatus);
}

// Each accessor locks for its one field only, so GetServiceStatus followed by GetRunRequest can
// straddle a supervisor's update and mix two moments.
int TVSMSServiceStatus::GetServiceStatus() const { return Read(&Fields::serviceStatus); }
void TVSMSServiceStatus::SetServiceStatus(int value) { Write(&Fields::serviceStatus, value); }
int TVSMSServiceStatus::GetRunRequest() const { return Read(&Fields::runRequest); }
void TVSMSServiceStatus::SetRunRequest(int value) { Write(&Fields::runRequest, value); }
QDateTime TVSMSServiceStatus::GetCreated() const { return Read(&Fields::created); }
void TVSMSServiceStatus::StampCreated() { Write(&Fields::created, WallClock::Now()); }
QDateTime TVSMSServiceStatus::GetLastPhonebookChange() const { return Read(&Fields::lastPhonebookChange); }
void TVSMSServiceStatus::SetLastPhonebookChange(const QDateTime &value) { Write(&Fields::lastPhonebookChange, value); }
QDateTime TVSMSServiceStatus::GetLastInboxChange() const { return Read(&Fields::lastInboxChange); }
void TVSMSServiceStatus::SetLastInboxChange(const QDateTime &value) { Write(&Fields::lastInboxChange, value); }
QDateTime TVSMSServiceStatus::GetLastOutboxChange() const { return Read(&Fields::lastOutboxChange); }
void TVSMSServiceStatus::SetLastOutboxChange(const QDateTime &value) { Write(&Fields::lastOutboxChange, value); }
QDateTime TVSMSServiceStatus::GetLastStatusReportChange() const { return Read(&Fields::lastStatusReportChange); }
void TVSMSServiceStatus::SetLastStatusReportChange(const QDateTime &value)
{
    Write(&Fields::lastStatusReportChange, value);
}

QString TVSMSServiceStatus::GetServiceStatusText() const
{
    switch (GetServiceStatus()) {
    case ssStopped:
        return Translated("Stopped");
    case ssStarting:
        return Translated("Starting");
    case ssStarted:
        return Translated("Started");
    case ssPaused:
        return Translated("Paused");
    case ssStopping:
        return Translated("Stopping");
    case ssUnknown:
        return Translated("Unknown");
    default:
        return QString();
    }
}

QString TVSMSServiceStatus::GetNetworkText() const
{
    // +CREG <stat> (3GPP TS 27.007 clause 7.2).
    switch (m_deviceStatus->GetNetworkStatus()) {
    case nsNotRegistered:
        return Translated("(No Network)");
    case nsHomeNetwork:
        return m_deviceStatus->GetOperatorName();
    case nsSearching:
        return Translated("(Searching Network...)");
    case nsRegistrationDenied:
        return Translated("(SIM rejected)");
    case nsRoaming:
        return m_deviceStatus->GetOperatorName() + Translated(" (Roaming)");
    default:
        return QString();
    }
}

QString TVSMSServiceStatus::GetProcessText(bool withReason) const
{
    switch (GetServiceStatus()) {
    case ssStarted:
        // A started device that has lost network registration reports that first, whatever process
        // the modem is in.
        if (m_deviceStatus->GetNetworkStatus() == nsNotRegistered)
            return Translated("Can not send/receive SMS, Disconnected from GSM Network. Please check SIM Card");
        switch (m_deviceStatus->GetDeviceProcess()) {
        case dpIdle:
            return Translated("Iddle");
        case dpExecutingCommand:
            return Translated("Ececuting Command...");
        case dpSendingSMS:
            return Translated("Sending SMS");
        case dpLoadingSMS:
            return Translated("Loading SMS from GSM device...");
        case dpReadingProperties:
            return Translated("Read GSM Device properties...");
        case dpOpening:
            return Translated("Opening GSM Device...");
        case dpDeletingSMS:
            return Translated("Deleting SMS on GSM device...");
        default:
            return QString();
        }
    case ssStopped:
        // Without withReason a stopped device gives an empty text, so the error lookup runs only
        // when asked.
        return withReason ? StoppedReasonText() : QString();
    case ssStarting:
        // A modem still in dsClosed gives the port-opening text; any other device state gives the
        // handshake text.
        return m_deviceStatus->GetDeviceState() != dsClosed ? Translated("Handshaking, checking GSM Device capabilities")
                                                            : Translated("Opening COM port");
    // ssPaused, ssStopping, ssUnknown and values outside the enumeration have no process text.
    default:
        return QString();
    }
}

// Precedence: a recorded CME error wins, then a port error below NoErrorCode, then, for event code
// 404, the failed command, else the event text alone. With a recorded CME error e the result is
// "Stopped due to CMEE Error [e] " followed by its text, whatever the event.
QString TVSMSServiceStatus::StoppedReasonText() const
{
    const TVGSMDeviceStatus &device = *m_deviceStatus;
    const int cmeError = device.GetLastCMEError();
    if (cmeError != TVGSMDeviceStatus::NoErrorCode) {
        return Translated("Stopped due to CMEE Error [") + QString::number(cmeError) + QStringLiteral("] ")
               + TGSMSLib::GetCMEErrorText(cmeError);
    }
    const int eventCode = device.GetEventCode();
    const QString eventText = TVUtil::GetEventText(eventCode);
    const int portError = device.GetWinApiError();
    // Only a port error below NoErrorCode is shown; equal or greater values fall through to the
    // event checks.
    if (portError < TVGSMDeviceStatus::NoErrorCode)
        return eventText + Translated(" (WINAPI error:") + QString::number(portError) + QLatin1Char(')');
    if (eventCode == 404) {
        const QString command = device.GetFailedCommand();
        if (!command.isEmpty())
            return eventText + QStringLiteral(" (") + command + QLatin1Char(')');
    }
    return eventText;
}

void TVItemList_SMSServiceStatus::Delete(int index)
{
    if (index >= 0 && index < GetCount())
        TVItemList::Delete(index);
}

void TVItemList_SMSServiceStatus::CopyFrom(const TVItemList_SMSServiceStatus &other)
{
    // Copying a list into itself returns at once; otherwise the loop would keep appending to the
    // list it reads, since GetCount grows with every copy.
    if (&other == this)
        return;
    for (int i = 0; i < other.GetCount(); ++i) {
        // Null entries of other are skipped, so the copy can be shorter than other.
        if (const TVSMSServiceStatus *status = other.GetItem(i))
            AddServiceStatusCopy(*this, *status);
    }
}

void AddServiceStatusCopy(TVItemList_SMSServiceStatus &list, const TVSMSServiceStatus &status)
{
    // Each copy is a fresh status made through Assign, with its own lock, its own creation time
    // and separate modem status and settings; the list takes ownership.
    auto copy = std::make_unique<TVSMSServiceStatus>();
    copy->Assign(status);
    list.Add(std::move(copy));
}
