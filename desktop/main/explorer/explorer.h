#pragma once

#include "desktop/main/explorer/explorer_view.h"
#include "desktop/main/form0.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QTabWidget;
class QTreeWidget;
class QWidget;
class TForm1;
class TVSearchSMSParam;

// The window's working area: the explorer tree on the left, the page control
// with the views on the right, the message search page and the document
// windows the main window opens and re-activates.
//
// So far it lays out the empty explorer and page control and remembers the
// current view; the views, the search and the document windows are built on
// top of it.
class TVExplorer : public QObject {
    Q_OBJECT
public:
    explicit TVExplorer(TForm1 &window);

    QTreeWidget *GetTree() const { return m_tree; }
    QTabWidget *GetPages() const { return m_pages; }

    void ShowView(ExplorerView view);
    ExplorerView GetCurrentView() const { return m_currentView; }

    // Not built yet: opens nothing.
    void OpenDocumentWindow(FormMode mode, QWidget *owner, const QStringList &parameters, const QString &key);
    // Not built yet: only shows the search view.
    void RunSmsSearch(const TVSearchSMSParam &param, bool showRecipients);

private:
    QTreeWidget *m_tree = nullptr;
    QTabWidget *m_pages = nullptr;
    ExplorerView m_currentView = ExplorerView::None;
};
