#include "desktop/main/explorer/explorer.h"

#include "desktop/main/mainwindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

TVExplorer::TVExplorer(TForm1 &window) : QObject(&window)
{
    auto *splitter = new QSplitter(Qt::Horizontal, &window);
    splitter->setObjectName(QStringLiteral("SplitterMain"));

    auto *explorerPages = new QTabWidget(splitter);
    explorerPages->setObjectName(QStringLiteral("PageControlObjectExplorer"));
    auto *explorerSheet = new QWidget;
    explorerSheet->setObjectName(QStringLiteral("TabSheetObjectExplorer"));
    auto *sheetLayout = new QHBoxLayout(explorerSheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(explorerSheet);
    m_tree->setObjectName(QStringLiteral("TreeViewObjectExplorer"));
    m_tree->header()->hide();
    sheetLayout->addWidget(m_tree);
    explorerPages->addTab(explorerSheet, tr("Explorer"));

    // The panel stays behind the page control and shows its caption while a
    // view loads.
    auto *panel = new QWidget(splitter);
    panel->setObjectName(QStringLiteral("PanelObject"));
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(panel);
    m_pages->setObjectName(QStringLiteral("PageControlMain"));
    panelLayout->addWidget(m_pages);

    splitter->addWidget(explorerPages);
    splitter->addWidget(panel);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    window.setCentralWidget(splitter);
}

void TVExplorer::ShowView(ExplorerView view) { m_currentView = view; }

void TVExplorer::OpenDocumentWindow(FormMode, QWidget *, const QStringList &, const QString &) {}

void TVExplorer::RunSmsSearch(const TVSearchSMSParam &, bool) { ShowView(ExplorerView::SmsSearch); }
