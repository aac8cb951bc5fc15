#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Unread messages per folder, as the explorer shows them beside the folder
// names: INBOX rows of folders 0 and 7, OUTBOXMASTER rows of folders 1, 2,
// 3 and 6, each with SMSSTATUS 0.
struct TVFolderCounts {
    int inbox = 0;
    int outbox = 0;
    int archive = 0;
    int statusReport = 0;
    int draft = 0;
    int templates = 0;

    bool operator==(const TVFolderCounts &) const = default;
};

// What the explorer shows after a count: the texts of its folder nodes 1 to
// 6 (Inbox, Outbox, Archive, Status Report, Draft, Template; " (n)" added
// when a folder has unread messages), and the notification to give, if any.
struct TVFolderCounterDisplay {
    static constexpr int kFirstNode = 1;
    static constexpr int kNodeCount = 6;

    std::array<QString, kNodeCount> nodeTexts;
    bool newSms = false;
    bool newStatusReport = false;

    // "New SMS & New Status Report received", "New SMS received", "New
    // Status Report received", or empty.
    QString NotificationText() const;
};

// Turns counts into node texts and decides the new-message notifications.
// A notification is given when a folder's unread count rises above the
// last count seen; reading a message, a lost connection (which shows the
// plain names) or a folder emptied by the user never gives one, and neither
// does the count after a reconnection unless messages came meanwhile. The
// first count after start counts from zero, so unread messages waiting at
// start are announced once.
class TVFolderCounterLogic {
public:
    // counts: nullopt without a database connection (plain names).
    TVFolderCounterDisplay Apply(const std::optional<TVFolderCounts> &counts);

    static QString NodeText(const QString &name, int count);
    static QStringList FolderNames();

private:
    int m_lastInbox = 0;
    int m_lastStatusReport = 0;
};
