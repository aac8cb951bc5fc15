/*
 * Keeps the live status of one modem in a single Fields record behind one mutex. Getters and
 * setters lock for one field only. Reset, Assign and the text builders take or replace the whole
 * record under the lock, so the fields they combine come from one moment. The text builders turn
 * the battery, rssi and maker/model answers into translated strings for display.
 */
#include "core/mailbox/devicestatus.h"

#include "core/util.h"

#include <QCoreApplication>

// Every field starts from its default in Fields: rssi 99, charge level and power source -1, error
// codes NoErrorCode, capabilities unknown.
TVGSMDeviceStatus::TVGSMDeviceStatus() = default;

void TVGSMDeviceStatus::Reset()
{
    // The whole swap happens under one lock, so a reader sees either the old record or the reset
    // one, never a mix.
    std::lock_guard lock(m_lock);
    // A default-built Fields gives every other field its initial value; only the four copied below
    // carry over from the current record.
    Fields fresh;
    fresh.eventCode = m_fields.eventCode;
    fresh.failedCommand = m_fields.failedCommand;
    fresh.deviceProcess = m_fields.deviceProcess;
    fresh.winApiError = m_fields.winApiError;
    m_fields = std::move(fresh);
}

// Copies the whole record under one lock; the text builders use it so that the fields they read
// together agree.
TVGSMDeviceStatus::Fields TVGSMDeviceStatus::Snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_fields;
}

void TVGSMDeviceStatus::Assign(const TVGSMDeviceStatus &other)
{
    // Self-assignment returns before anything is copied or locked.
    if (&other == this)
        return;
    // Never hold both locks: two records assigned to each other from two
    // threads would otherwise deadlock.
    Fields copy = other.Snapshot();
    // This lock is taken only after Snapshot has released other's lock.
    std::lock_guard lock(m_lock);
    m_fields = std::move(copy);
}

// Each accessor locks for its one field only, so reading two fields in a row can mix two updates
// from the driver thread.
QString TVGSMDeviceStatus::GetIMEI() const { return Read(&Fields::imei); }
void TVGSMDeviceStatus::SetIMEI(const QString &value) { Write(&Fields::imei, value); }
QString TVGSMDeviceStatus::GetIMSI() const { return Read(&Fields::imsi); }
void TVGSMDeviceStatus::SetIMSI(const QString &value) { Write(&Fields::imsi, value); }
QString TVGSMDeviceStatus::GetDeviceManufacturer() const { return Read(&Fields::manufacturer); }
void TVGSMDeviceStatus::SetDeviceManufacturer(const QString &value) { Write(&Fields::manufacturer, value); }
QString TVGSMDeviceStatus::GetDeviceName() const { return Read(&Fields::deviceName); }
void TVGSMDeviceStatus::SetDeviceName(const QString &value) { Write(&Fields::deviceName, value); }
QString TVGSMDeviceStatus::GetDeviceCSCA() const { return Read(&Fields::serviceCentre); }
void TVGSMDeviceStatus::SetDeviceCSCA(const QString &value) { Write(&Fields::serviceCentre, value); }
int TVGSMDeviceStatus::GetNetworkStatus() const { return Read(&Fields::networkStatus); }
void TVGSMDeviceStatus::SetNetworkStatus(int value) { Write(&Fields::networkStatus, value); }
QString TVGSMDeviceStatus::GetOperatorName() const { return Read(&Fields::operatorName); }
void TVGSMDeviceStatus::SetOperatorName(const QString &value) { Write(&Fields::operatorName, value); }
int TVGSMDeviceStatus::GetSignalStrength() const { return Read(&Fields::signalStrength); }
void TVGSMDeviceStatus::SetSignalStrength(int value) { Write(&Fields::signalStrength, value); }
int TVGSMDeviceStatus::GetBatteryChargeLevel() const { return Read(&Fields::batteryChargeLevel); }
void TVGSMDeviceStatus::SetBatteryChargeLevel(int value) { Write(&Fields::batteryChargeLevel, value); }
int TVGSMDeviceStatus::GetPowerSourceType() const { return Read(&Fields::powerSourceType); }
void TVGSMDeviceStatus::SetPowerSourceType(int value) { Write(&Fields::powerSourceType, value); }
int TVGSMDeviceStatus::GetDeviceCMGFPDU() const { return Read(&Fields::cmgfPdu); }
void TVGSMDeviceStatus::SetDeviceCMGFPDU(int value) { Write(&Fields::cmgfPdu, value); }
int TVGSMDeviceStatus::GetDeviceCMGLPDU() const { return Read(&Fields::cmglPdu); }
void TVGSMDeviceStatus::SetDeviceCMGLPDU(int value) { Write(&Fields::cmglPdu, value); }
int TVGSMDeviceStatus::GetDeviceCDS() const { return Read(&Fields::cds); }
void TVGSMDeviceStatus::SetDeviceCDS(int value) { Write(&Fields::cds, value); }
int TVGSMDeviceStatus::GetDeviceCMTI() const { return Read(&Fields::cmti); }
void TVGSMDeviceStatus::SetDeviceCMTI(int value) { Write(&Fields::cmti, value); }
int TVGSMDeviceStatus::GetHandshakeState() const { return Read(&Fields::handshakeState); }
void TVGSMDeviceStatus::SetHandshakeState(int value) { Write(&Fields::handshakeState, value); }
int TVGSMDeviceStatus::GetHaltReason() const { return Read(&Fields::haltReason); }
void TVGSMDeviceStatus::SetHaltReason(int value) { Write(&Fields::haltReason, value); }
int TVGSMDeviceStatus::GetDeviceProcess() const { return Read(&Fields::deviceProcess); }
void TVGSMDeviceStatus::SetDeviceProcess(int value) { Write(&Fields::deviceProcess, value); }
int TVGSMDeviceStatus::GetLastCMEError() const { return Read(&Fields::lastCmeError); }
void TVGSMDeviceStatus::SetLastCMEError(int value) { Write(&Fields::lastCmeError, value); }
QString TVGSMDeviceStatus::GetLastCMEErrorCommand() const { return Read(&Fields::lastCmeErrorCommand); }
void TVGSMDeviceStatus::SetLastCMEErrorCommand(const QString &value) { Write(&Fields::lastCmeErrorCommand, value); }
int TVGSMDeviceStatus::GetLastCMSError() const { return Read(&Fields::lastCmsError); }
void TVGSMDeviceStatus::SetLastCMSError(int value) { Write(&Fields::lastCmsError, value); }
QString TVGSMDeviceStatus::GetLastCMSErrorCommand() const { return Read(&Fields::lastCmsErrorCommand); }
void TVGSMDeviceStatus::SetLastCMSErrorCommand(const QString &value) { Write(&Fields::lastCmsErrorCommand, value); }
int TVGSMDeviceStatus::GetEventCode() const { return Read(&Fields::eventCode); }
void TVGSMDeviceStatus::SetEventCode(int value) { Write(&Fields::eventCode, value); }
int TVGSMDeviceStatus::GetDeviceState() const { return Read(&Fields::deviceState); }
void TVGSMDeviceStatus::SetDeviceState(int value) { Write(&Fields::deviceState, value); }
QString TVGSMDeviceStatus::GetFailedCommand() const { return Read(&Fields::failedCommand); }
void TVGSMDeviceStatus::SetFailedCommand(const QString &value) { Write(&Fields::failedCommand, value); }
QString TVGSMDeviceStatus::GetSMSMemoryList() const { return Read(&Fields::smsMemoryList); }
void TVGSMDeviceStatus::SetSMSMemoryList(const QString &value) { Write(&Fields::smsMemoryList, value); }
QString TVGSMDeviceStatus::GetPhonebookMemoryList() const { return Read(&Fields::phonebookMemoryList); }
void TVGSMDeviceStatus::SetPhonebookMemoryList(const QString &value) { Write(&Fields::phonebookMemoryList, value); }
int TVGSMDeviceStatus::GetWinApiError() const { return Read(&Fields::winApiError); }
void TVGSMDeviceStatus::SetWinApiError(int value) { Write(&Fields::winApiError, value); }

QString TVGSMDeviceStatus::GetBatteryText() const
{
    // One snapshot, because the result depends on two fields that the driver may change between
    // two separate reads.
    const Fields f = Snapshot();
    // +CBC <bcs> (3GPP TS 27.007 clause 8.4): 0 on battery, 1 battery
    // connected but powered by an external source (charging), 2 no battery.
    QString level;
    // Only 0..100 makes a percentage. The default -1 leaves level empty, so power source 0 then
    // returns an empty string and 1 returns just the translated suffix.
    if (f.batteryChargeLevel >= 0 && f.batteryChargeLevel <= 100)
        level = QString::number(f.batteryChargeLevel) + QLatin1Char('%');
    // Worked case: level 85 with power source 1 gives "85% (charging)". Source 2 ignores the level
    // entirely, and any other value, including the default -1, gives an empty string.
    switch (f.powerSourceType) {
    case 0:
        return level;
    case 1:
        return level + QCoreApplication::translate("TVGSMDeviceStatus", " (charging)");
    case 2:
        return QCoreApplication::translate("TVGSMDeviceStatus", "OK");
    default:
        return QString();
    }
}

QString TVGSMDeviceStatus::GetSignalText() const
{
    const int rssi = GetSignalStrength();
    // +CSQ <rssi> (3GPP TS 27.007 clause 8.5): 0..31 in 2 dB steps, 99 unknown.
    if (rssi < 0 || rssi > 31)
        return QString();
    // dbm is used as a magnitude: the text adds the minus sign, and a smaller value picks a better
    // word.
    const int dbm = TVUtil::CsqToDbm(rssi);
    // QT_TRANSLATE_NOOP only marks the text for extraction; the translation happens in the return
    // line with the same context.
    const char *word = QT_TRANSLATE_NOOP("TVGSMDeviceStatus", "No Signal");
    // Tested from best to worst, so the first bound that holds wins: dbm 80 fails 70, passes 85
    // and gives "Good"; anything above 110 keeps "No Signal".
    if (dbm <= 70)
        word = QT_TRANSLATE_NOOP("TVGSMDeviceStatus", "Very Good");
    else if (dbm <= 85)
        word = QT_TRANSLATE_NOOP("TVGSMDeviceStatus", "Good");
    else if (dbm <= 94)
        word = QT_TRANSLATE_NOOP("TVGSMDeviceStatus", "Low");
    else if (dbm <= 110)
        word = QT_TRANSLATE_NOOP("TVGSMDeviceStatus", "Very Low");
    // arg is applied twice in order, filling %1 with the number and then %2 with the translated
    // word.
    return QStringLiteral("-%1 dBm (%2)").arg(dbm).arg(QCoreApplication::translate("TVGSMDeviceStatus", word));
}

QString TVGSMDeviceStatus::GetDeviceDisplayName() const
{
    const Fields f = Snapshot();
    // Without a maker the model is returned as is, which may itself be empty.
    if (f.manufacturer.isEmpty())
        return f.deviceName;
    // Many modems answer AT+CGMM with the maker already in it ("HUAWEI E173").
    if (f.deviceName.contains(f.manufacturer, Qt::CaseSensitive))
        return f.deviceName;
    // A non-empty maker is never contained in an empty model, so that case reaches here and
    // returns empty rather than the maker alone.
    if (f.deviceName.isEmpty())
        return QString();
    return f.manufacturer + QLatin1Char(' ') + f.deviceName;
}
