#pragma once

#include "store/sendqueue_adapter.h"

#include <QVariant>

#include <optional>

// The send log of one outbox message as the message window shows it: every
// delivery target of the message with its copies, copies sent, passes used,
// delivery report, time of the last attempt and message reference (the
// queue text of mode 0). Read-only.
class TVDBItemList_SMSOutboxLog : public TVDBItemList_SMSOutboxRecipient {
public:
    TVDBItemList_SMSOutboxLog();

    // Makes the browse data set the log of one message (its id bound); it
    // opens with OpenBrowse, Reopen or OpenLog and refreshes with Requery.
    void OpenForOutbox(const QString &outboxId);
    const QString &GetOutboxID() const { return m_outboxId; }
    // Runs the log of the chosen message into the browse data set (again, to
    // refresh). False, with the data set empty, when the query failed.
    bool OpenLog();

    // The nine columns of the log grid, in order.
    static void SetGridColumns(TVGridColumns &grid);

    // The cell text of a column whose display the log grid overrides
    // (SMSMESSAGE, MODIFIEDDATE, DELIVERYREPORT, names compared without
    // regard to case); nullopt for any other column. NULL shows as empty
    // text; so do a report of -1 ("none yet") and a missing attempt time.
    std::optional<QString> DisplayText(const QString &column, const QVariant &value) const;
    static QString GetDeliveryReportText(const QVariant &value);
    QString GetModifiedDateText(const QVariant &value) const;
    static QString GetMessageText(const QVariant &value);

private:
    QString m_outboxId;
};
