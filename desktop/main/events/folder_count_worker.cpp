#include "desktop/main/events/folder_count_worker.h"

#include "desktop/data/views/display_sms_inbox.h"
#include "store/db/db_connection.h"
#include "store/db/db_transaction.h"

#include <QMetaObject>

#include <memory>

class TVFolderCountWorker::Counter : public QObject {
public:
    // Runs on the worker's thread. generation: the request's number; an
    // older request than the newest asked for is skipped.
    std::optional<TVFolderCounts> Count(const TVDBConnectionSettings &database)
    {
        if (!m_connection.IsOpen() || database.GetConnectionString() != m_openString) {
            m_view.reset();
            if (!m_connection.Open(database, QStringLiteral("desktop-counts")))
                return std::nullopt;
            m_openString = database.GetConnectionString();
            m_view = std::make_unique<TVDBItemList_DisplaySMSInbox>();
            m_view->SetConnection(m_connection.Database());
        }
        TVFolderCounts counts;
        // The counts are read in one snapshot: a message the engine moves
        // from the outbox to the archive meanwhile is counted in one folder,
        // never in both or in neither. A plain (deferred) transaction, not
        // TVDBTransaction's: on SQLite it takes no write lock.
        QSqlDatabase db = m_connection.Database();
        TVDBError snapshotError;
        bool ok = db.transaction() && MakeReadOnlySnapshot(db, snapshotError);
        const auto count = [&](bool inbox, int folder) {
            if (!ok)
                return 0;
            TVItemList_FieldQuery conditions;
            conditions.Add(Condition(QStringLiteral("SMSSTATUS"), 0));
            conditions.Add(Condition(QStringLiteral("SMSTYPE"), folder));
            const int n = inbox ? m_view->CountInbox(conditions) : m_view->CountOutboxMaster(conditions);
            if (m_view->GetLastError().IsError())
                ok = false;
            return n;
        };
        counts.inbox = count(true, 0);
        counts.outbox = count(false, 1);
        counts.archive = count(false, 2);
        counts.templates = count(false, 3);
        counts.draft = count(false, 6);
        counts.statusReport = count(true, 7);
        // Nothing was written: the end of the reading is a rollback.
        db.rollback();
        if (!ok) {
            // Most likely the connection is gone: open a fresh one next time.
            m_view.reset();
            m_connection.Close();
            return std::nullopt;
        }
        return counts;
    }

    void Close()
    {
        m_view.reset();
        m_connection.Close();
    }

private:
    static std::unique_ptr<TVFieldQuery> Condition(const QString &field, int value)
    {
        auto condition = std::make_unique<TVFieldQuery>();
        condition->SetFieldName(field);
        condition->SetValue(QString::number(value));
        condition->SetValueKind(TVFieldQuery::kNumber);
        return condition;
    }

    TVDBConnection m_connection;
    QString m_openString;
    std::unique_ptr<TVDBItemList_DisplaySMSInbox> m_view;
};

TVFolderCountWorker::TVFolderCountWorker(QObject *parent) : QObject(parent), m_counter(new Counter)
{
    m_thread.setObjectName(QStringLiteral("folder counts"));
    m_counter->moveToThread(&m_thread);
    m_thread.start();
}

TVFolderCountWorker::~TVFolderCountWorker()
{
    // The connection belongs to the worker's thread: closed there.
    QMetaObject::invokeMethod(m_counter, [counter = m_counter] { counter->Close(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_counter;
}

void TVFolderCountWorker::Request(const TVDBConnectionSettings &database)
{
    const quint64 generation = ++m_asked;
    TVDBConnectionSettings copy;
    copy.Assign(database);
    QMetaObject::invokeMethod(m_counter, [this, generation, copy] {
        // A newer request is already queued: that one answers.
        if (generation != m_asked.load())
            return;
        const std::optional<TVFolderCounts> counts = m_counter->Count(copy);
        QMetaObject::invokeMethod(this, [this, generation, counts] {
            m_answered = generation;
            emit Counted(counts);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}
