/*
 * Drop-down picker for the device dialog's port box, which also drives the modem search. A timer
 * on the GUI thread polls the search state. StartSearch only clears the finds and pins the
 * stopwatch, and the next tick creates and resumes the searcher. Later ticks animate the status or
 * end the search on timeout or completion. EndSearch takes the finds before Retire hands the
 * searcher to a background wait. RefreshGrid merges system ports, configured devices (loaded
 * lazily from the database) and found devices into the rows. Show, row click and hide drive the
 * choice that the owner reads after Closed.
 */
#include "desktop/dialogs/devices/formcombobox.h"

#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/model_fields.h"
#include "desktop/data/grid/offlinedataset_status.h"
#include "desktop/dialogs/common/background_call.h"
#include "desktop/dialogs/common/grid_columns_proxy.h"
#include "desktop/dialogs/devices/port_picker_rows.h"
#include "desktop/main/coreprop.h"
#include "store/dbitemlist_smsservicesettings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 550;
constexpr int kHeight = 292;

// Rows are indexed and matched on this field, both for the selection on show and for the chosen
// port.
const QString kPortField = QStringLiteral("PORTNAME");

TVGridColumns PickerColumns()
{
    return {{kPortField, QObject::tr("COM Port"), 60},
            {QStringLiteral("DEVICENAME"), QObject::tr("Device Name"), 130},
            {QStringLiteral("IMEI"), QObject::tr("IMEI"), 100},
            {QStringLiteral("OPERATORNAME"), QObject::tr("Operator Name"), 90},
            {QStringLiteral("DEVICECODE"), QObject::tr("Device Code"), 450}};
}

// A search that ended: its probes may still be closing their modems. They
// wind down on a thread of their own; the searcher object goes once they
// have, on the GUI thread that made it.
void Retire(std::unique_ptr<TVGSMDeviceSearcher> searcher)
{
    // Terminate comes first, so the background WaitFor only waits for the probes to wind down.
    searcher->Terminate();
    // Shared ownership keeps the searcher alive in both lambdas. The reset in the finishing call
    // drops the last reference and frees it.
    std::shared_ptr<TVGSMDeviceSearcher> ending(std::move(searcher));
    TVBackgroundCalls::Run<bool>(QCoreApplication::instance(),
                                 [ending] { return ending->WaitFor(); },
                                 [ending](const bool &) mutable { ending.reset(); });
}

} // namespace

// The stopwatch runs on the injected clock when one is given, so tests can drive the give-up rule
// without real waiting.
TFormComboBox::TFormComboBox(QWidget *owner, TVCoreProp *context, const TVPortPickerOptions &options)
    : QWidget(owner, Qt::Popup)
    , m_context(context)
    , m_options(options)
    , m_stopwatch(options.clock ? *options.clock : TVClock::System())
    , m_rows(new TGOfflineADODataSet_SMSServiceStatus(this))
    , m_grid(new QTableView(this))
    , m_status(new QLabel(this))
    , m_timer(new QTimer(this))
{
    SetupUi();
    // The timer starts at construction and never stops. A requested search is therefore picked up
    // even while the picker is hidden.
    m_timer->setInterval(m_options.tickPeriod);
    connect(m_timer, &QTimer::timeout, this, &TFormComboBox::SearchTimer);
    m_timer->start();
}

TFormComboBox::~TFormComboBox()
{
    // A picker closed within the search's time: nothing it started may go
    // on holding a serial port.
    if (m_searcher)
        Retire(std::move(m_searcher));
}

void TFormComboBox::SetupUi()
{
    setObjectName(QStringLiteral("FormComboBox"));
    setWindowTitle(tr("GSM Device Setings"));
    resize(kWidth, kHeight);

    m_rows->GetDataSet()->SetIndexFieldNames(kPortField);
    m_grid->setObjectName(QStringLiteral("DBGridSMSGatewayMonitor"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    TVGridColumnsProxy::Show(*m_grid, *m_rows->GetDataSet(), PickerColumns());
    connect(m_grid, &QTableView::clicked, this, &TFormComboBox::RowClicked);

    auto *statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    m_status->setObjectName(QStringLiteral("LabelSearchStatus"));
    statusBar->addWidget(m_status, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(statusBar);
}

QString TFormComboBox::GetStatusText() const { return m_status->text(); }

QStringList TFormComboBox::SystemPorts() const
{
    return m_options.systemPorts ? m_options.systemPorts() : TVGSMDeviceSearcher::ListSystemPorts();
}

void TFormComboBox::LoadConfiguredDevices()
{
    // Without a context or a valid database the configured list stays empty. The rows still list
    // the system ports.
    if (!m_context)
        return;
    const QSqlDatabase db = m_context->Database();
    if (!db.isValid())
        return;
    TVDBItemList_SMSServiceSettings devices;
    devices.SetConnection(db);
    QStringList codes;
    // If the keys cannot be read, nothing is added, and the next RefreshGrid tries again because
    // the list is still empty.
    if (!devices.GetKeys(codes))
        return;
    for (const QString &code : std::as_const(codes)) {
        TVSMSServiceSettings settings;
        settings.SetID(code);
        // A device that fails to load is skipped; the other devices are still added.
        if (!devices.Load(&settings))
            continue;
        auto status = std::make_unique<TVSMSServiceStatus>();
        status->GetSettings().Assign(settings);
        status->SetID(code);
        m_configured.Add(std::move(status));
    }
}

void TFormComboBox::RefreshGrid()
{
    // Loaded only while the list is empty. A list filled through GetConfiguredDevices is never
    // overwritten, and an empty device table is re-read on every refresh.
    if (m_configured.GetCount() == 0)
        LoadConfiguredDevices();
    TVItemList_SMSServiceStatus rows;
    TVPortPickerRows::Build(SystemPorts(), m_configured, m_found, rows);
    m_rows->SyncWithStatusList(rows);
}

void TFormComboBox::StartSearch()
{
    // A search that is already running is left alone, and its finds are kept.
    if (m_searcher)
        return;
    // Clearing the finds before the refresh shows the rows without stale modems during the new
    // search.
    m_found.Clear();
    RefreshGrid();
    m_searchDone = false;
    // Mark pins the stopwatch. The next SearchTimer tick sees the pin and creates the searcher.
    m_stopwatch.Mark();
}

void TFormComboBox::EndSearch()
{
    // Requires a running searcher. The finds are copied before Retire takes the pointer away.
    m_searcher->GetFoundDevices(m_found);
    Retire(std::move(m_searcher));
    m_searchDone = true;
}

void TFormComboBox::StopSearch()
{
    if (!m_searcher)
        return;
    EndSearch();
    // Shows the search text once more and then rebuilds the rows, so the new finds appear in the
    // grid.
    m_status->setText(TVPortPickerRows::SearchText());
    RefreshGrid();
}

void TFormComboBox::SearchTimer()
{
    if (m_stopwatch.IsPinned()) {
        // This branch is defensive, because StartSearch does nothing while a searcher exists.
        if (m_searcher)
            EndSearch();
        // The picker's own port source replaces the searcher's, so the rows and the probes see the
        // same ports.
        GSMDeviceSearcherOptions options = m_options.searcher;
        if (m_options.systemPorts)
            options.systemPorts = m_options.systemPorts;
        m_searcher = std::make_unique<TVGSMDeviceSearcher>(QStringList(), QStringList(), options);
        m_searcher->Resume();
        // Start clears the pin and begins the give-up timing. A later tick falls through to the
        // checks below.
        m_stopwatch.Start();
        m_status->setText(TVPortPickerRows::SearchText());
        return;
    }
    // With no search and no request, the status bar is blanked on every tick.
    if (!m_searcher) {
        m_status->clear();
        return;
    }
    // A search ends on whichever comes first: the limit of giveUpSeconds or every probe having
    // finished.
    if (m_stopwatch.IsTimeout(m_options.giveUpSeconds) || !m_searcher->IsSearching()) {
        StopSearch();
        return;
    }
    // Each tick derives the next animation step from the current text.
    m_status->setText(TVPortPickerRows::NextSearchText(m_status->text()));
}

void TFormComboBox::showEvent(QShowEvent *event)
{
    // Opens the picker right under the box: its bottom-left corner in global coordinates.
    if (m_comboBox)
        move(m_comboBox->mapToGlobal(QPoint(0, m_comboBox->height())));
    // The rows are rebuilt on each opening, so they reflect the ports and finds at that moment.
    RefreshGrid();
    // The choice is reset on each opening, so IsPortChosen only reports clicks made since this
    // show.
    m_chosen = false;
    m_chosenPort.reset();
    QAbstractItemModel *model = m_grid->model();
    int row = 0;
    // Selects the row of the current port. If no row matches, the first row is selected; an empty
    // grid gets no selection.
    for (int i = 0; i < model->rowCount(); ++i) {
        if (FieldValue(*model, i, kPortField).toString() == m_currentPort) {
            row = i;
            break;
        }
    }
    if (model->rowCount() > 0)
        m_grid->selectRow(row);
    QWidget::showEvent(event);
}

void TFormComboBox::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Emitted on every hide, whether a row was clicked, the user clicked elsewhere or the owner
    // hid the picker.
    emit Closed();
}

void TFormComboBox::mousePressEvent(QMouseEvent *event)
{
    // A click beside the grid, on the picker or (for a pop-up) outside it.
    QWidget::mousePressEvent(event);
    // close() hides the pop-up, and hideEvent then emits Closed without a choice.
    close();
}

void TFormComboBox::RowClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The port is read from the model's PORTNAME field of the clicked row, not from the clicked
    // column.
    const QVariant port = FieldValue(*m_grid->model(), index.row(), kPortField);
    m_chosen = true;
    // A row whose port is null still counts as chosen but carries nullopt. PickerClosed then
    // leaves the port box unchanged.
    m_chosenPort = IsNullValue(port) ? std::nullopt : std::optional<QString>(port.toString());
    close();
}
