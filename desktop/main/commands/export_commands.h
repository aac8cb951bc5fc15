#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class QAction;
class QMenu;
class TForm1;
class TVDBItemList_SMSSearch;
class TVDialogGate;
class TVExplorer;
class TVProgressThread;
class TVSMSExportJob;

// The "Export SMS" drop-down of the search page: the rows the last search
// found go to a new spreadsheet file or, through the import and export
// dialog, to a table of another database. Both first check that a search
// has found rows. The file is written on a worker thread with a connection
// of its own, so the window stays responsive however many rows were found;
// one export runs at a time and its outcome is told when it ends.
class TVExportCommands : public QObject {
    Q_OBJECT
public:
    TVExportCommands(TForm1 &window, TVExplorer &explorer, TVDialogGate &gate, QObject *parent);
    ~TVExportCommands() override;

    QMenu *GetMenu() const { return m_menu; }

    // "To MS Excel File (New File) ...": asks for the file and starts the
    // export; false when nothing was started.
    bool ExportToFile();
    // "To Database (append)...".
    void ExportToDatabase();

    // Whether an export to a file is running.
    bool IsExporting() const { return m_thread != nullptr; }

signals:
    // An export to a file ended and its outcome was told.
    void ExportFinished();

private:
    // The search has rows to export; otherwise says why not.
    bool CheckSearchResult();
    void PollExport();

    TForm1 &m_window;
    TVExplorer &m_explorer;
    QMenu *m_menu;
    QAction *m_toFile;
    QAction *m_toDatabase;
    std::unique_ptr<TVProgressThread> m_thread;
    TVSMSExportJob *m_job = nullptr;  // owned by m_thread
    QTimer m_poll;
};
