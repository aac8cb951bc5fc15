#pragma once

#include "core/event_codes.h"
#include "core/mailbox/gsmobject.h"

#include <QString>

// Who reports an event of the engine itself, and the "port" it gives.
inline const QString kEngineLogPortName = QStringLiteral("Service Thread");

// A record of something that happened to a device or to the engine. Travels
// through the mailboxes as a log event, an AT trace line or a change notice.
class TVGSMServerLog : public TVGSMObject {
public:
    TVGSMServerLog() = default;

    // Stores the four values and stamps the record with the current time.
    // source: the device code, or the product title for engine events;
    // portName: the device's serial port, or kEngineLogPortName.
    void SetEvent(const QString &source, int code, const QString &message, const QString &portName);

    const QString &GetSource() const { return m_source; }
    int GetCode() const { return m_code; }
    const QString &GetMessage() const { return m_message; }
    // The event table's text of the code; empty for a code without one.
    QString GetCodeText() const;

private:
    QString m_source;
    int m_code = 0;
    QString m_message;
};

// One log event; the log writer turns it into a line of the text log file.
class TVGSMServerLogEvent : public TVGSMServerLog {
public:
    TVGSMServerLogEvent();
};

// One chunk of text exchanged with a modem, for the live AT view.
class TVGSMServerLogATCommand : public TVGSMServerLog {
public:
    static constexpr int EventCode = kEventCodeATTrace;
    TVGSMServerLogATCommand();
};

// Which data a change notice is about; the desktop refreshes that view.
enum DBChangeTable : int {
    dctInbox = 0,
    dctOutbox = 1,
    dctPhonebook = 2,
    dctContactGroups = 3,
    dctStatusReports = 4,
};

// "Data changed" notice for the desktop window. Only the kind and the table
// are read; source, code and message stay empty.
class TVGSMServerLogEventDB : public TVGSMServerLogEvent {
public:
    explicit TVGSMServerLogEventDB(int table);
    int GetTable() const { return m_table; }

private:
    int m_table;
};
