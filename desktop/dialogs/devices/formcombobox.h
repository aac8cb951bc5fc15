#pragma once

#include "core/pin_timer.h"
#include "engine/search/gsmdevicesearcher.h"
#include "core/status/smsservicestatus.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QTableView;
class QTimer;
class TGOfflineADODataSet_SMSServiceStatus;
class TVCoreProp;

struct TVPortPickerOptions {
    // The picker looks at its search this often.
    std::chrono::milliseconds tickPeriod{1000};
    // A search still running after more than this many whole seconds ends.
    int giveUpSeconds = 20;
    // The serial ports of the computer, for the rows and for the search;
    // unset: TVGSMDeviceSearcher::ListSystemPorts. Tests list their own.
    std::function<QStringList()> systemPorts;
    // For the search's probes.
    GSMDeviceSearcherOptions searcher;
    // Paces the give-up rule; the system clock when null.
    const TVClock *clock = nullptr;
};

// The drop-down of the device settings dialog's port box: every serial port
// of the computer with the devices configured on it and the modem the last
// search found there. A click on a row chooses that port and closes the
// picker; a click elsewhere closes it without a choice.
//
// It also runs the search for modems (TVGSMDeviceSearcher). The picker looks
// at the search on a timer, on the GUI thread, and never waits for it: a
// search that ends (every probe done, the time limit, StopSearch, the
// picker freed) hands over what it found and winds its probes down on a
// thread of its own, which closes their ports.
//
// A pop-up window; main thread only.
class TFormComboBox : public QWidget {
    Q_OBJECT
public:
    TFormComboBox(QWidget *owner, TVCoreProp *context, const TVPortPickerOptions &options = {});
    ~TFormComboBox() override;

    // The box the picker opens under.
    void SetComboBox(QComboBox *box) { m_comboBox = box; }
    // The port whose row is selected when the picker opens.
    void SetCurrentPort(const QString &port) { m_currentPort = port; }

    // A row was clicked since the picker last opened.
    bool IsPortChosen() const { return m_chosen; }
    std::optional<QString> GetChosenPort() const { return m_chosenPort; }

    // Asks for a search; it starts at the next tick. Nothing while one runs.
    void StartSearch();
    // Ends a running search now, keeping what it found so far.
    void StopSearch();
    bool IsSearching() const { return m_searcher != nullptr; }
    // The last search ended and its finds were taken over.
    bool IsSearchDone() const { return m_searchDone; }
    // The status bar's text.
    QString GetStatusText() const;

    // The picker's own lists; callers copy into and out of them.
    TVItemList_SMSServiceStatus &GetConfiguredDevices() { return m_configured; }
    TVItemList_SMSServiceStatus &GetFoundDevices() { return m_found; }
    const TVItemList_SMSServiceStatus &GetFoundDevices() const { return m_found; }

    // Rebuilds the rows from the ports, the configured and the found devices.
    void RefreshGrid();

signals:
    // The picker closed, with or without a choice.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void SetupUi();
    void SearchTimer();
    void RowClicked(const QModelIndex &index);
    QStringList SystemPorts() const;
    void LoadConfiguredDevices();
    // Takes the finds of the running search and lets it wind down.
    void EndSearch();

    TVCoreProp *m_context;
    TVPortPickerOptions m_options;
    QComboBox *m_comboBox = nullptr;
    QString m_currentPort;
    bool m_chosen = false;
    std::optional<QString> m_chosenPort;
    TVItemList_SMSServiceStatus m_configured;
    TVItemList_SMSServiceStatus m_found;
    std::unique_ptr<TVGSMDeviceSearcher> m_searcher;
    TVPinTimer m_stopwatch;
    bool m_searchDone = false;

    TGOfflineADODataSet_SMSServiceStatus *m_rows; // child
    QTableView *m_grid;
    QLabel *m_status;
    QTimer *m_timer;
};
