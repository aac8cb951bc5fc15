#pragma once

#include "desktop/main/views/data_grid.h"

#include <QWidget>

class QLabel;
class QStandardItemModel;
class QToolButton;
class TVDeviceCodeCombo;
class TVWindowViews;

// The outbox queue page (TabSheetMainOutboxSendQueue): what the engine
// sends next through the device chosen in its combo box, at most 100 rows.
// It is read only when the user asks (choosing a device, Refresh); the
// heartbeat leaves it alone.
class TVOutboxQueuePage : public QWidget {
    Q_OBJECT
public:
    TVOutboxQueuePage(TVWindowViews &views, QWidget *parent = nullptr);

    TVDataGrid *GetGrid() const { return m_grid; }
    TVDeviceCodeCombo *GetDeviceCodeBox() const { return m_deviceCode; }

    // Reads the queue of the chosen device; with none chosen the page stays
    // empty. The caption then counts the rows.
    void RefreshOutboxQueue();
    // The Refresh button: without a device chosen it asks for one.
    void RefreshClicked();
    // "Outbox Queue (n SMS)" while the queue is shown, else "Outbox Queue".
    QString GetCaption() const;
    // The page's caption back to "Outbox Queue" (while the page is hidden).
    void ResetCaption();

    static QString PlainCaption();

signals:
    void CaptionChanged(const QString &caption);

private:
    // The queue's rows while it is read, else the column titles alone.
    void ShowRows();

    TVWindowViews &m_views;
    QStandardItemModel *m_noRows;
    TVDeviceCodeCombo *m_deviceCode;
    QToolButton *m_refresh;
    TVDataGrid *m_grid;
};
