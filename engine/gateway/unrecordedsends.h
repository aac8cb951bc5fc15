#pragma once

#include "core/mailbox/sendcommand.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TGSMSOutboxRecipient;

// Send results the database refused to record. Until its attempt is in the
// send log a recipient still looks due to the send queue, so queueing its
// device again would send the message a second time. The engine keeps such
// results here, records them again before anything else at every device
// step, and gives a device no new sends while one of its results waits here.
// Engine thread only.
class TVUnrecordedSends {
public:
    using Record = std::function<bool(const TGSMSOutboxRecipient &)>;

    // The command keeps its recipient with the outcome of the send; the
    // device is the command's device code.
    void Keep(std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient> command);
    bool HasAny(const QString &deviceCode) const;
    int GetCount() const { return static_cast<int>(m_kept.size()); }

    // Records the kept results again, oldest first, and frees each one that
    // record accepts. Stops at the first refusal (the database is most
    // likely still failing). Returns how many were recorded.
    int RecordAgain(const Record &record);

    // Hands every kept result out, oldest first (for the report at stop).
    std::vector<std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient>> TakeAll();

    // One line for the log: the recipient, its number, the outcome.
    static QString Describe(const TVGSMCommand_SendSMSOutboxRecipient &command);

private:
    std::vector<std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient>> m_kept;
};
