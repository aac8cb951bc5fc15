/*
 * Builds the device grid's pieces: its column set, a per-row look computed from service status and
 * operator text, a proxy that shows only the set's columns under the set's titles, and a delegate
 * that paints the device code cell. The proxy drops source columns by header text but keeps their
 * order, so ApplyTo reorders and sizes the header sections afterwards, once the view uses the
 * proxy. The same look decides which device commands a row allows.
 */
#include "desktop/main/devices/device_grid.h"

#include "engine/status/enginestates.h"

#include <QCoreApplication>

#include <algorithm>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

TVGridColumns DeviceGridColumns()
{
    // Titles are translated in the TVDevicePage context; the number after each title is the
    // column's starting width in pixels.
    const auto tr = [](const char *text) { return QCoreApplication::translate("TVDevicePage", text); };
    return {{QStringLiteral("DEVICECODE"), tr("Device Code"), 100},
            {QStringLiteral("PORTNAME"), tr("COM Port"), 55},
            {QStringLiteral("SERVICESTATUSNAME"), tr("Status"), 60},
            {QStringLiteral("DEVICEPROCESSNAME"), tr("Process"), 260},
            {QStringLiteral("DEVICENAME"), tr("Device Name"), 125},
            {QStringLiteral("OPERATORNAME"), tr("Operator Name"), 120},
            {QStringLiteral("SIGNALSTRENGTHDISPLAY"), tr("Signal Strength"), 85},
            {QStringLiteral("BATTERYCHARGELEVELDISPLAY"), tr("Battery"), 85},
            {QStringLiteral("CSCA"), tr("SMSC"), 100},
            {QStringLiteral("IMEI"), tr("IMEI"), 100},
            {QStringLiteral("IMSI"), tr("IMSI"), 100}};
}

TVDeviceRowLook TVDeviceRowLook::For(int serviceStatus, const QString &operatorText)
{
    TVDeviceRowLook look;
    // Any operator text other than these three markers counts as on a network, an empty one
    // included.
    const bool onNetwork = operatorText != QStringLiteral("(No Network)") &&
                           operatorText != QStringLiteral("(Searching Network...)") &&
                           operatorText != QStringLiteral("(SIM rejected)");
    // Example: status ssStarted with operator "(No Network)" fails this test and falls to the
    // olive branch, so only Stop is enabled.
    if (serviceStatus == ssStarted && onNetwork) {
        look.background = QColor(0, 128, 0);
        look.whiteText = true;
        look.stopEnabled = true;
        look.infoEnabled = true;
    } else if (serviceStatus != ssStopped) {
        look.background = QColor(128, 128, 0);
        look.stopEnabled = true;
    } else {
        look.background = QColor(128, 0, 0);
        look.whiteText = true;
        look.whiteWhenSelected = true;
        look.startEnabled = true;
    }
    return look;
}

TVColumnSetProxy::TVColumnSetProxy(const TVGridColumns &columns, QObject *parent)
    : QSortFilterProxyModel(parent), m_columns(columns)
{
}

int TVColumnSetProxy::EntryOf(int sourceColumn) const
{
    if (!sourceModel())
        return -1;
    // Matching compares the source's horizontal header text with each entry's field name, ignoring
    // case; the first match wins.
    const QString field = sourceModel()->headerData(sourceColumn, Qt::Horizontal).toString();
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TVColumnSetProxy::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    return EntryOf(sourceColumn) >= 0;
}

QVariant TVColumnSetProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && sourceModel()) {
        // Columns keep the source's order, so the shown ones are counted.
        int shown = -1;
        for (int c = 0; c < sourceModel()->columnCount(); ++c) {
            const int entry = EntryOf(c);
            // Example: source columns shown, hidden, shown become view sections 0 and 1, so
            // section 1 is reached at the third source column.
            if (entry >= 0 && ++shown == section)
                return m_columns.at(entry).title;
        }
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

int TVColumnSetProxy::ColumnOf(const QString &field) const
{
    if (!sourceModel())
        return -1;
    int shown = -1;
    for (int c = 0; c < sourceModel()->columnCount(); ++c) {
        const int entry = EntryOf(c);
        if (entry < 0)
            continue;
        ++shown;
        if (m_columns.at(entry).fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return shown;
    }
    return -1;
}

void TVColumnSetProxy::ApplyTo(QTableView &view) const
{
    QHeaderView *header = view.horizontalHeader();
    for (int i = 0; i < m_columns.size(); ++i) {
        const int logical = ColumnOf(m_columns.at(i).fieldName);
        if (logical < 0)
            continue;
        // Each found column is moved to visual position i in turn, building the set's order from
        // the left; logical indexes, which the model uses, stay as they were.
        header->moveSection(header->visualIndex(logical), i);
        // Never narrower than its title.
        const int title = header->fontMetrics().horizontalAdvance(m_columns.at(i).title) + 16;
        // Example: a title 90 pixels wide needs 106, which beats a set width of 85.
        header->resizeSection(logical, std::max(m_columns.at(i).width, title));
    }
}

TVDeviceCodeDelegate::TVDeviceCodeDelegate(RowLook rowLook, QObject *parent)
    : QStyledItemDelegate(parent), m_rowLook(std::move(rowLook))
{
}

void TVDeviceCodeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const TVDeviceRowLook look = m_rowLook(index.row());
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const bool selected = cell.state & QStyle::State_Selected;
    painter->fillRect(cell.rect, look.background);
    // A selected green row falls back to window text, while a maroon row keeps white text because
    // whiteWhenSelected is set.
    const bool white = look.whiteText && (!selected || look.whiteWhenSelected);
    const QColor text = white ? QColor(Qt::white) : cell.palette.color(QPalette::WindowText);
    // Clearing the selected flag makes the base painter draw the look's background instead of the
    // highlight; both text roles get the chosen colour.
    cell.state &= ~QStyle::State_Selected;
    cell.backgroundBrush = QBrush(look.background);
    cell.palette.setColor(QPalette::Text, text);
    cell.palette.setColor(QPalette::HighlightedText, text);
    QStyledItemDelegate::paint(painter, cell, index);
    if (selected) {
        // The selection stays visible as a frame around the coloured cell.
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        // The 2-pixel pen on a rectangle pulled in by one pixel keeps the frame inside the cell.
        painter->drawRect(cell.rect.adjusted(1, 1, -1, -1));
        painter->restore();
    }
}
