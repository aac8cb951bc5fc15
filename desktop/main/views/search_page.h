#pragma once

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
// Search button, the export drop-down and the grid of the results. Reads
// its controls into the window's search criteria and back, runs the search
// on the window's search view and suggests mobile numbers while one is
// typed. Main thread only.
class TVSearchPage : public QWidget {
    Q_OBJECT
public:
    TVSearchPage(TVWindowViews &views, QWidget *parent = nullptr);

    TVDataGrid *GetGrid() const { return m_grid; }
    QToolButton *GetExportButton() const { return m_export; }
    QPushButton *GetSearchButton() const { return m_searchButton; }
    QListWidget *GetFolderList() const { return m_folders; }
    QComboBox *GetMobileNumberBox() const;

    // The controls into the criteria.
    void ReadSearchPanel(TVSearchSMSParam &param) const;
    // The criteria into the controls; "Display SMS recipient" as given.
    void WriteSearchPanel(const TVSearchSMSParam &param, bool showRecipients);

    // Runs the search of the panel's criteria (the Search button): shows its
    // rows and their count in the page's caption. Without a folder checked
    // it says so and shows nothing; the previous result is closed either way.
    void RunSearch();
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
    QToolButton *m_export;
    TVDataGrid *m_grid;
    QTimer m_suggestTimer;
    bool m_suggesting = true;
    QString m_caption;
};
