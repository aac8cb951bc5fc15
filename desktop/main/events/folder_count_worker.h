#pragma once

#include "core/settings/dbconnectionsettings.h"
#include "desktop/main/events/folder_counters.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <optional>

// Counts the unread messages of the folders on a thread and a database
// connection of its own, so that counting a large inbox never holds up the
// window. Requests that come while a count runs are merged: only the
// newest is carried out afterwards. Counted arrives on the thread that owns
// this object.
class TVFolderCountWorker : public QObject {
    Q_OBJECT
public:
    explicit TVFolderCountWorker(QObject *parent = nullptr);
    // Waits for a count in progress (at most the command time-out).
    ~TVFolderCountWorker() override;

    // Counts on that database; the connection is kept for the next request
    // and opened anew when the database changes or a count failed.
    void Request(const TVDBConnectionSettings &database);
    // Counts asked for and not yet answered.
    bool IsBusy() const { return m_answered.load() != m_asked.load(); }

signals:
    // counts: nullopt when the database could not be counted.
    void Counted(std::optional<TVFolderCounts> counts);

private:
    class Counter;

    QThread m_thread;
    Counter *m_counter; // lives on m_thread
    std::atomic<quint64> m_asked{0};
    std::atomic<quint64> m_answered{0};
};
