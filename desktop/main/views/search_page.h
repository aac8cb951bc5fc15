#pragma once

#include "desktop/data/views/background_search.h"
#include "desktop/main/views/data_grid.h"
#include "desktop/main/views/search_panel_rules.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TVDeviceCodeCombo;
class TVSearchSMSParam;
class TVWindowViews;

// The message search page (TabSheetMainSMSSearch): the criteria panel, the
// Search and Stop buttons, the export drop-down and the grid of the
// results. Reads its controls into the window's search criteria and back,
// runs the search in the background (TVBackgroundSearch: the first page
// shows on the window's search view as soon as it is read, the count
// follows) and suggests mobile numbers while one is typed. A line under
// the buttons says what the search is doing. Main thread only.
class TVSearchPage : public QWidget {
    Q_OBJECT
public:
    TVSearchPage(TVWindowViews &views, QWidget *parent = nullptr);

    TVDataGrid *GetGrid() const { return m_grid; }
    QToolButton *GetExportButton() const { return m_export; }
    QPushButton *GetSearchButton() const { return m_searchButton; }
    QPushButton *GetStopButton() const { return m_stopButton; }
    // "Searching...", "Counting...", "Search stopped." or why it failed;
    // empty once a search has counted its rows.
    QString GetStateText() const;
    TVBackgroundSearch &GetBackgroundSearch() { return m_background; }
    QListWidget *GetFolderList() const { return m_folders; }
    QComboBox *GetMobileNumberBox() const;

    // The controls into the criteria.
    void ReadSearchPanel(TVSearchSMSParam &param) const;
    // The criteria into the controls; "Display SMS recipient" as given.
    void WriteSearchPanel(const TVSearchSMSParam &param, bool showRecipients);

    // Starts the search of the panel's criteria (the Search button): its
    // rows show once read, then their count in the page's caption. A search
    // still running is stopped. Without a folder checked it says so and
    // shows nothing; the previous result is closed either way.
    void RunSearch();
    // Stops the running search (the Stop button): rows shown stay, nothing
    // more is read, and the caption has no count.
    void StopSearch();
    // The search again in the view's order (after a click on a title).
    void Reorder();
    // Reads the rows shown again in the background (the heartbeat, the
    // window reconnected, rows deleted) and brings them up to date.
    void Requery();
    // Looks up numbers that begin with the text of the number box and adds
    // them to its items (while the text holds no comma).
    void SuggestMobileNumbers();

    // The page's caption: "SMS Search", with the result's count after a search.
    QString GetCaption() const { return m_caption; }

signals:
    void CaptionChanged(const QString &caption);

private:
    void SetCaption(const QString &caption);
    void FilterByDateChanged(bool on);
    void NumberTextChanged(const QString &text);
    void FillDeviceCodes();
    void StartSearch();
    TVBackgroundSearch::Request MakeRequest();
    void ShowState(const QString &text);
    void PageRead(const TVMessageViewModel::Snapshot &rows);
    void Counted(std::optional<int> count);
    void Failed(const TVDBError &error);
    void Refreshed(const TVMessageViewModel::Snapshot &rows);

    TVWindowViews &m_views;
    QLineEdit *m_message;
    QComboBox *m_numbers;
    TVDeviceCodeCombo *m_deviceCode;
    QLabel *m_deviceCodeLabel;
    QListWidget *m_folders;
    QCheckBox *m_showRecipients;
    QCheckBox *m_filterByDate;
    QLabel *m_fromLabel;
    QLabel *m_toLabel;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QPushButton *m_searchButton;
    QPushButton *m_stopButton;
    QLabel *m_state;
    QToolButton *m_export;
    TVDataGrid *m_grid;
    QTimer m_suggestTimer;
    bool m_suggesting = true;
    QString m_caption;
    TVBackgroundSearch m_background;
    // The view's rows changed since the snapshot of the refresh that runs.
    bool m_rowsMoved = false;
};
