#pragma once

#include "core/mailbox/gsmobject.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Send results the database refused to record: finished send commands and
// accepted parts of long messages. Until its attempt is in the send log a
// recipient still looks due to the send queue, and until its accepted parts
// are on record a resumed send would send them again; so queueing its
// device again would send the message a second time. The engine keeps such
// results here, records them again before anything else at every device
// step, and gives a device no new sends while one of its results waits here.
// Engine thread only.
class TVUnrecordedSends {
public:
    using Record = std::function<bool(const TVGSMObject &)>;

    // A send command (with its recipient and the outcome) or a sent part;
    // the device is the object's device code.
    void Keep(std::unique_ptr<TVGSMObject> result);
    bool HasAny(const QString &deviceCode) const;
    int GetCount() const { return static_cast<int>(m_kept.size()); }

    // Records the kept results again, oldest first, and frees each one that
    // record accepts. Stops at the first refusal (the database is most
    // likely still failing). Returns how many were recorded.
    int RecordAgain(const Record &record);

    // Hands every kept result out, oldest first (for the report at stop).
    std::vector<std::unique_ptr<TVGSMObject>> TakeAll();

    // One line for the log: the recipient, its number, the outcome.
    static QString Describe(const TVGSMObject &result);

private:
    std::vector<std::unique_ptr<TVGSMObject>> m_kept;
};
