/*
 * Shows the SMSBLOCKED table as a grid with a search box, an add button and a context menu for
 * deleting and selecting rows. The store's view (m_blockedNumbers) reads the table through its
 * proxy, TVColumnTitles sits between its data source and the QTableView, and ApplyColumns puts the
 * column layout back on the grid after each open, requery, search or sort. Views are opened only
 * when the page is shown: showEvent calls RequeryViews, which falls back to OpenViews when no view
 * is open on the current connection. Blocking and unblocking run as TVBlockedNumbersJob batches;
 * when one finishes, ShowOutcome refreshes this page, the other pages and the main window's lists,
 * and then reports failures.
 */
#include "desktop/dialogs/blocked/blocked_number_page.h"

#include "core/base.h"
#include "desktop/data/form/formutil.h"
#include "desktop/dialogs/common/column_titles.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/form0.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/window_interfaces.h"
#include "store/db/db_connection.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The key identifies each row to unblock; the number is shown, searched and sorted on, and named
// in failure messages.
const QString kKey = QStringLiteral("SMSBLOCKEDID");
const QString kNumber = QStringLiteral("MOBILENUMBER");

// Failures listed in one box; a long list is cut so the box stays on screen.
constexpr int kMaxListedFailures = 20;

} // namespace

TVBlockedNumberPage::TVBlockedNumberPage(TVCoreProp *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("BlockedNumberPage"));
    // The view is configured here, before SetupUi and before any view opens, with ascending number
    // as its first order.
    m_blockedNumbers.GetModel().SetKeyField(kKey);
    m_blockedNumbers.GetProxy().SetTableName(QStringLiteral("SMSBLOCKED"));
    m_blockedNumbers.GetProxy().SetMode(TVromProxy::TableMode);
    m_blockedNumbers.GetOrderRecord().SetValue(kNumber, QStringLiteral("ASC"));

    // The grid's only column definition, which SetupUi hands to the titles model through
    // GetGridColumns.
    auto number = std::make_unique<TVromGridFieldDef>();
    number->SetFieldName(kNumber);
    number->SetTitle(tr("Mobile Number"));
    number->SetWidth(400);
    m_gridLayout.GetFieldDefs().Add(std::move(number));

    // Must come after the field definitions above, since SetupUi reads them.
    SetupUi();
}

TVBlockedNumberPage::~TVBlockedNumberPage() = default;

void TVBlockedNumberPage::SetupUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBarBlockedNumber"));
    QAction *add = toolBar->addAction(tr("Add Blocked"));
    add->setObjectName(QStringLiteral("ToolButton1"));
    connect(add, &QAction::triggered, this, &TVBlockedNumberPage::ToolButton1Click);
    m_search = new QLineEdit(toolBar);
    m_search->setObjectName(QStringLiteral("Edit_BlockedSMSSearch"));
    m_search->setPlaceholderText(tr("Search Blocked SMS by Mobile Number"));
    m_search->setClearButtonEnabled(true);
    toolBar->addWidget(m_search);
    // Fires on every keystroke, and each one searches the table again.
    connect(m_search, &QLineEdit::textChanged, this, &TVBlockedNumberPage::Edit_BlockedSMSSearchChange);
    layout->addWidget(toolBar);

    m_titles = new TVColumnTitles(this);
    // The grid sees the data through this model, so grid rows must be mapped to source rows before
    // records are read.
    m_titles->setSourceModel(m_blockedNumbers.GetProxy().GetDataSource());
    m_titles->SetColumns(m_gridLayout.GetGridColumns());

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid_NumberBlocked"));
    m_grid->setModel(m_titles);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets Delete act on many rows at once.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &TVBlockedNumberPage::ShowPopup);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TVBlockedNumberPage::SortByTitle);
    // A requery or a new connection rebuilds the columns.
    connect(m_titles, &QAbstractItemModel::modelReset, this, &TVBlockedNumberPage::ApplyColumns);
    connect(m_titles, &QAbstractItemModel::columnsInserted, this, &TVBlockedNumberPage::ApplyColumns);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu_BlockedNumber"));
    m_delete = m_popup->addAction(tr("&Delete"));
    m_delete->setObjectName(QStringLiteral("Delete1"));
    connect(m_delete, &QAction::triggered, this, &TVBlockedNumberPage::Delete1Click);
    m_selectAll = m_popup->addAction(tr("Select &All"));
    m_selectAll->setObjectName(QStringLiteral("SelectAll1"));
    connect(m_selectAll, &QAction::triggered, this, &TVBlockedNumberPage::SelectAll1Click);
    // Ctrl+A in the grid selects what "Select &All" selects, not only the
    // rows read so far.
    m_grid->installEventFilter(this);
}

bool TVBlockedNumberPage::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the key, so the table's own select-all, which covers only the loaded
    // rows, never runs.
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::SelectAll)) {
        SelectAll1Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TVBlockedNumberPage::ApplyColumns()
{
    // Pushes the titles and widths onto the grid. Opening, requerying, searching and sorting all
    // rebuild the model, so each of them calls this afterwards.
    m_titles->ApplyTo(*m_grid);
}

void TVBlockedNumberPage::OpenViews()
{
    // Without a context or a valid database the page stays as it is.
    const QSqlDatabase db = m_context ? m_context->Database() : QSqlDatabase();
    if (!db.isValid())
        return;
    TVromProxy &proxy = m_blockedNumbers.GetProxy();
    // The window reconnects under a new connection name; a view on the old
    // one reads nothing any more.
    if (!proxy.HasConnection() || proxy.GetConnection().connectionName() != db.connectionName())
        proxy.SetConnection(db);
    m_blockedNumbers.OpenView();
    ApplyColumns();
}

void TVBlockedNumberPage::RequeryViews()
{
    TVromProxy &proxy = m_blockedNumbers.GetProxy();
    const QSqlDatabase db = m_context ? m_context->Database() : QSqlDatabase();
    // A plain requery is enough only when a view is open on the very connection the context now
    // gives. For example, after a reconnect the names differ, so OpenViews rebinds instead.
    if (proxy.IsViewOpen() && db.isValid() && proxy.GetConnection().connectionName() == db.connectionName()) {
        proxy.RequeryView();
        ApplyColumns();
        return;
    }
    OpenViews();
}

void TVBlockedNumberPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing re-reads the table, so changes made while the page was hidden appear.
    RequeryViews();
}

void TVBlockedNumberPage::NotifyBlockedNumbersChanged(TVCoreProp *context, const TVBlockedNumberPage *requeried)
{
    TVMainWindowCalls *window = context ? context->GetMainForm() : nullptr;
    if (!window)
        return;
    // Every blocked-number page under the main window is requeried except the one the caller has
    // already refreshed, so none reads twice.
    for (TVBlockedNumberPage *page : window->GetWindowWidget()->findChildren<TVBlockedNumberPage *>()) {
        if (page != requeried)
            page->RequeryViews();
    }
    // The message views show the blocked messages (and the inbox without
    // them) after the next heartbeat.
    window->RequestListRefresh(0);
}

void TVBlockedNumberPage::ReportFailures(QWidget *parent, const TVBlockedNumbers::Outcome &outcome,
                                         const QString &lead)
{
    if (!outcome.HasFailures())
        return;
    // With 25 failures, 20 lines are listed followed by "... and 5 more".
    QStringList lines;
    for (const TVBlockedNumbers::Failure &failure : outcome.failed) {
        if (lines.size() == kMaxListedFailures) {
            lines << tr("... and %1 more").arg(outcome.failed.size() - kMaxListedFailures);
            break;
        }
        lines << failure.number + QStringLiteral(" - ") + failure.error.text;
    }
    MessageBox::error(parent, lead + u'\n' + lines.join(u'\n'), MessageBox::Button::Ok, MessageBox::Button::NoButton,
                      tr("Blocked Number"));
}

QString TVBlockedNumberPage::ConnectionString(TVCoreProp *context)
{
    const TVDBConnection *connection = context ? context->GetConnection() : nullptr;
    // Empty when there is no context, no connection or a closed one; the job is given that value
    // as it is.
    return connection && connection->IsOpen() ? connection->GetConnectionString() : QString();
}

void TVBlockedNumberPage::BlockSenders(const QStringList &numbers)
{
    RunBatch(TVBlockedNumbersJob::Block(ConnectionString(m_context), numbers),
             tr("Error: these numbers could not be blocked:"));
}

void TVBlockedNumberPage::RunBatch(std::unique_ptr<TVBlockedNumbersJob> job, const QString &failureLead)
{
    // The callback shows the outcome first, so BatchFinished is emitted only after this page has
    // been requeried, the others notified and failures reported.
    TVBlockedNumbersJob::Start(window(), std::move(job), this, [this, failureLead](const TVBlockedNumbers::Outcome &outcome) {
        ShowOutcome(outcome, failureLead);
        emit BatchFinished();
    });
}

void TVBlockedNumberPage::ShowOutcome(const TVBlockedNumbers::Outcome &outcome, const QString &failureLead)
{
    // This page is refreshed first and then excluded from the notification, so it is not read
    // twice.
    RequeryViews();
    NotifyBlockedNumbersChanged(m_context, this);
    ReportFailures(this, outcome, failureLead);
}

void TVBlockedNumberPage::ToolButton1Click()
{
    TVMainWindowCalls *window = m_context ? m_context->GetMainForm() : nullptr;
    // Without a main window the click does nothing.
    if (!window)
        return;
    // A new key every time: each click opens a dialog of its own.
    window->OpenDocumentWindow(FormMode::AddBlockedNumbers, window->GetWindowWidget(), {}, TVBase::NewGuidText());
}

void TVBlockedNumberPage::Delete1Click()
{
    // The order of unblocking does not matter; selectedRows stays linear for
    // a selection of every row.
    QList<int> sourceRows;
    for (const QModelIndex &row : m_grid->selectionModel()->selectedRows())
        sourceRows << m_titles->mapToSource(row).row();
    std::sort(sourceRows.begin(), sourceRows.end());
    TVromArray records(rkRecordObject);
    // At most MaxSelectedRows records are read for the selected rows, each giving its key and
    // number.
    m_blockedNumbers.GetProxy().ReadSelectedRows(sourceRows, records, MaxSelectedRows);
    QList<TVBlockedNumbers::Entry> entries;
    for (int i = 0; i < records.GetCount(); ++i) {
        const auto *record = static_cast<const TVromRecordObject *>(records.GetItem(i));
        entries.append({record->GetValue(kKey).toString(), record->GetValue(kNumber).toString()});
    }
    // An empty selection starts no job.
    if (entries.isEmpty())
        return;
    m_grid->clearSelection();
    RunBatch(TVBlockedNumbersJob::Unblock(ConnectionString(m_context), entries),
             tr("Error: these numbers could not be unblocked:"));
}

void TVBlockedNumberPage::SelectAll1Click()
{
    // Every row the page lists (those the search box lets through), read
    // to the end first: an unblock after it acts on all of them.
    TVFormUtil::SelectAllRows(*m_grid->selectionModel(), MaxSelectedRows);
}

void TVBlockedNumberPage::Edit_BlockedSMSSearchChange(const QString &text)
{
    // The table is searched, not the rows read so far: a number far down
    // the list is found as well. The view reads its first page only.
    m_blockedNumbers.SetSearch({kNumber, text});
    ApplyColumns();
}

void TVBlockedNumberPage::ShowPopup(const QPoint &position)
{
    m_delete->setEnabled(m_grid->selectionModel()->hasSelection());
    // Delete is enabled only with a selection, and Select All only when the grid has rows.
    m_selectAll->setEnabled(m_titles->rowCount() > 0);
    // The click position arrives in viewport coordinates and the menu needs screen coordinates.
    m_popup->popup(m_grid->viewport()->mapToGlobal(position));
}

void TVBlockedNumberPage::SortByTitle(int column)
{
    // The first click on a column sorts it descending, the next ascending.
    m_sortOrder = (column == m_sortColumn && m_sortOrder == Qt::DescendingOrder) ? Qt::AscendingOrder
                                                                                 : Qt::DescendingOrder;
    m_sortColumn = column;
    // Sorted in the table, so the first rows are the first of all of them.
    const QString field = m_titles->FieldName(column);
    // A column without a field name only moves the sort indicator; the view keeps its order.
    if (!field.isEmpty()) {
        m_blockedNumbers.GetOrderRecord().SetValue(field, m_sortOrder == Qt::AscendingOrder ? QStringLiteral("ASC")
                                                                                             : QStringLiteral("DESC"));
        m_blockedNumbers.ReopenView();
        ApplyColumns();
    }
    m_grid->horizontalHeader()->setSortIndicator(column, m_sortOrder);
}
