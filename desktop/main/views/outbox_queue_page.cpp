#include "desktop/main/views/outbox_queue_page.h"

#include "desktop/data/grid/model_fields.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/views/device_code_combo.h"
#include "desktop/main/views/grid_columns.h"
#include "desktop/main/views/window_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

TVOutboxQueuePage::TVOutboxQueuePage(TVWindowViews &views, QWidget *parent) : QWidget(parent), m_views(views)
{
    setObjectName(QStringLiteral("TabSheetMainOutboxSendQueue"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("PanelOutboxQueueDeviceFilter"));
    auto *filterLayout = new QHBoxLayout(filter);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("Device Code :"), filter);
    label->setObjectName(QStringLiteral("LabelSMSOutboxQueueDeviceCode"));
    filterLayout->addWidget(label);
    m_deviceCode = new TVDeviceCodeCombo(QStringLiteral("ComboBoxSMSOutboxQueueDeviceCode"), filter);
    filterLayout->addWidget(m_deviceCode);
    m_refresh = new QToolButton(filter);
    m_refresh->setObjectName(QStringLiteral("ToolButtonSMSOutboxQueueRefesh"));
    m_refresh->setText(tr("Refresh"));
    m_refresh->setToolTip(tr("The Outbox Queue is not auto refresh, click to Refresh,"));
    filterLayout->addWidget(m_refresh);
    filterLayout->addStretch(1);
    layout->addWidget(filter);

    // Before a device is chosen the grid has no rows to take its columns
    // from; these stand in, so the columns are there from the start.
    const TVGridColumns columns = TVGridColumnSets::OutboxQueue();
    m_noRows = new QStandardItemModel(0, int(columns.size()), this);
    for (int i = 0; i < columns.size(); ++i)
        m_noRows->setHeaderData(i, Qt::Horizontal, columns.at(i).fieldName, TVFieldNameRole);
    m_grid = new TVDataGrid(QStringLiteral("DBGridDisplaySMSOutboxQueue"), this);
    m_grid->SetColumns(columns);
    // The selection is found again by recipient id when the rows are reread.
    m_grid->SetKeyField(QStringLiteral("OUTBOXRECIPIENTID"));
    ShowRows();
    layout->addWidget(m_grid, 1);

    connect(m_deviceCode, &TVDeviceCodeCombo::PopupAboutToShow, this,
            [this] { m_deviceCode->SetCodes(m_views.DeviceCodes()); });
    // activated fires on a user's choice, even of the same item, so choosing again reloads; the
    // signal-blocked refill in SetCodes does not.
    connect(m_deviceCode, &QComboBox::activated, this, &TVOutboxQueuePage::RefreshOutboxQueue);
    connect(m_refresh, &QToolButton::clicked, this, &TVOutboxQueuePage::RefreshClicked);
}

QString TVOutboxQueuePage::PlainCaption()
{
    return tr("Outbox Queue");
}

QString TVOutboxQueuePage::GetCaption() const
{
    TVDBItemList_DisplaySMSOutboxQueue &queue = m_views.Queue();
    if (!queue.IsBrowseOpen())
        return PlainCaption();
    // Counts the open view model's rows, e.g. 12 rows give "Outbox Queue (12 SMS)".
    return tr("Outbox Queue (") + QString::number(queue.GetViewModel()->rowCount()) + tr(" SMS)");
}

void TVOutboxQueuePage::ResetCaption()
{
    emit CaptionChanged(PlainCaption());
}

void TVOutboxQueuePage::RefreshOutboxQueue()
{
    TVDBItemList_DisplaySMSOutboxQueue &queue = m_views.Queue();
    // Index -1 means nothing is chosen even if text was typed, giving an empty code.
    const QString code = m_deviceCode->currentIndex() >= 0 ? m_deviceCode->currentText() : QString();
    queue.CloseDataSet();
    if (!code.isEmpty() && m_views.IsConnected())
        queue.OpenForDevice(code);
    ShowRows();
    emit CaptionChanged(GetCaption());
}

void TVOutboxQueuePage::ShowRows()
{
    TVDBItemList_DisplaySMSOutboxQueue &queue = m_views.Queue();
    QAbstractItemModel *rows = queue.IsBrowseOpen() ? static_cast<QAbstractItemModel *>(queue.GetViewModel()) : m_noRows;
    if (m_grid->GetSourceModel() != rows)
        m_grid->SetSourceModel(rows);
}

void TVOutboxQueuePage::RefreshClicked()
{
    // A hidden combo needs no device, so it refreshes with whatever is chosen; otherwise a device
    // must be chosen first.
    if (m_deviceCode->isHidden() || m_deviceCode->currentIndex() >= 0) {
        RefreshOutboxQueue();
        return;
    }
    MessageBox::information(window(), tr("Please select the Device Code"));
}
