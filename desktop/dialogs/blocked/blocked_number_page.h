#pragma once

#include "desktop/data/rom/romstore.h"
#include "desktop/dialogs/blocked/blocked_numbers_job.h"
#include "desktop/main/blocked_numbers_area.h"
#include "store/blocked_numbers.h"

#include <QWidget>

class QAction;
class QLineEdit;
class QMenu;
class QTableView;
class TVColumnTitles;
class TVCoreProp;

// The main window's "Blocked Number" page: the blocked numbers (the store
// on SMSBLOCKED, sorted by number) in DBGrid_NumberBlocked with a search box
// over the number (the table is searched and sorted, so every number is
// reachable, not only the rows read), "Add Blocked" (the blocked-number
// dialog), and the grid's
// menu: "&Delete" unblocks the selected numbers, "Select &All". Unblocking,
// and blocking the senders of messages, run as a progress job
// (TVBlockedNumbersJob) over the window.
//
// It reads and writes through the window's connection, which the context
// hands out afresh at every use (the window reconnects under new names).
// Main thread only.
class TVBlockedNumberPage : public QWidget, public TVBlockedNumbersArea {
    Q_OBJECT
public:
    // At most this many selected rows are read for one unblock.
    static constexpr int MaxSelectedRows = 100000;

    explicit TVBlockedNumberPage(TVCoreProp *context, QWidget *parent = nullptr);
    ~TVBlockedNumberPage() override;

    void OpenViews() override;
    void RequeryViews() override;
    void BlockSenders(const QStringList &numbers) override;

    // After numbers were blocked or unblocked: every blocked-number page of
    // the main window (but the one already requeried) reads its rows again
    // and the message views are reloaded at the next heartbeat.
    static void NotifyBlockedNumbersChanged(TVCoreProp *context, const TVBlockedNumberPage *requeried = nullptr);
    // One error box (caption "Blocked Number") naming the numbers that
    // failed and why; nothing when none did.
    static void ReportFailures(QWidget *parent, const TVBlockedNumbers::Outcome &outcome, const QString &lead);
    // The window's database as a job's connection opens it; empty without
    // a connection.
    static QString ConnectionString(TVCoreProp *context);

    TVromStore &GetBlockedNumberStore() { return m_blockedNumbers; }
    QTableView *GetGrid() const { return m_grid; }
    // The model the grid shows: the store's view (searched and sorted in
    // the table) under the grid's titles.
    TVColumnTitles *GetGridModel() const { return m_titles; }

    // Handlers, named after their controls.
    void ToolButton1Click();
    void Delete1Click();
    void SelectAll1Click();
    void Edit_BlockedSMSSearchChange(const QString &text);

signals:
    // A block or unblock job of the page has ended and its outcome is shown.
    void BatchFinished();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetupUi();
    // The grid's columns: the store's grid layout, the rest hidden.
    void ApplyColumns();
    void ShowPopup(const QPoint &position);
    void SortByTitle(int column);
    // Runs a batch as a progress job; its outcome is shown when it ends.
    void RunBatch(std::unique_ptr<TVBlockedNumbersJob> job, const QString &failureLead);
    // After a batch: the rows read again here and in the window, failures
    // reported.
    void ShowOutcome(const TVBlockedNumbers::Outcome &outcome, const QString &failureLead);

    TVCoreProp *m_context;
    TVromStore m_blockedNumbers;
    TVromGrid m_gridLayout;
    TVColumnTitles *m_titles = nullptr;
    QTableView *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_selectAll = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
