#pragma once

#include "store/dbitemlist.h"

#include <QColor>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <functional>

class QTableView;

// The device grid's columns, in order: device code, port, status, process,
// device name, operator, signal, battery, service centre, IMEI, IMSI.
TVGridColumns DeviceGridColumns();

// How a device row's code cell looks and which device commands the row
// allows when it is the selected one:
// - started and on a network: green, white text (window text while the row
//   is selected); Stop and Device Info;
// - any other state but stopped (starting, no network, stopping): olive,
//   window text; Stop;
// - stopped: maroon, white text, selected or not; Start.
struct TVDeviceRowLook {
    QColor background;
    bool whiteText = false;
    // The text stays white on the selected row too (window text would be
    // black on maroon).
    bool whiteWhenSelected = false;
    bool startEnabled = false;
    bool stopEnabled = false;
    bool infoEnabled = false;

    static TVDeviceRowLook For(int serviceStatus, const QString &operatorText);
};

// Shows a chosen set of a table model's columns, found by their header
// names (the field names), in the order given and with the titles given.
// The column order is made by the header (ApplyTo); the model keeps the
// source's order, so a source column keeps its place as a view column.
class TVColumnSetProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TVColumnSetProxy(const TVGridColumns &columns, QObject *parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The proxy column of a field; -1 when it is not shown.
    int ColumnOf(const QString &field) const;
    // Puts the view's columns in the set's order with the set's widths
    // (a column is at least as wide as its title).
    void ApplyTo(QTableView &view) const;

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    // The set's entry of a source column; -1 when the set does not show it.
    int EntryOf(int sourceColumn) const;

    TVGridColumns m_columns;
};

// Paints the device code cells in the colours of TVDeviceRowLook.
class TVDeviceCodeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // rowLook: the look of a view row.
    using RowLook = std::function<TVDeviceRowLook(int row)>;
    TVDeviceCodeDelegate(RowLook rowLook, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    RowLook m_rowLook;
};
