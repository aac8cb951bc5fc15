/*
 * Builds and runs the picker dialog. The constructor lays out two tab widgets and four arrow
 * buttons at fixed pixel positions, and AddSource and SetDestination collect the sides. BuildTabs,
 * run once through ShowPicker, creates one TVTabSheetSourceDest per source and one for the
 * destination. ">" and ">>" (and a double click in a source grid) copy rows of the current source
 * tab into the destination's offline dataset, while "<" and "<<" delete from it. ShowPicker hands
 * the window to a process-wide runner instead of calling exec when SetModalRunner set one.
 */
#include "desktop/dialogs/sourcedest/formsourcedest.h"

#include "desktop/data/form/formutil.h"
#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/offlinedataset.h"
#include "desktop/data/grid/search_proxy_model.h"
#include "desktop/dialogs/sourcedest/sdcomponent.h"
#include "desktop/dialogs/sourcedest/tabsheet_sourcedest.h"

#include <QFont>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// A function-local static, so one runner is shared by every picker and is created on first use.
TFormSourceDest::ModalRunner &Runner()
{
    static TFormSourceDest::ModalRunner runner;
    return runner;
}

QPushButton *NewButton(QWidget *parent, const QString &name, const QString &text, int y, bool bold)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Every button sits in the gap between the tab widgets: the source ends at x 297, the buttons
    // span 302 to 329, and the destination starts at 338. Only y differs.
    button->setGeometry(302, y, 27, 25);
    // The add buttons are bold, the remove buttons are not.
    if (bold) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
    return button;
}

} // namespace

TFormSourceDest::TFormSourceDest(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_pageControlSource(new QTabWidget(this)), m_pageControlDestination(new QTabWidget(this))
{
    setObjectName(QStringLiteral("FormSourceDest"));
    setWindowTitle(QStringLiteral("FormSourceDest"));
    setFixedSize(634, 340);
    m_pageControlSource->setObjectName(QStringLiteral("PageControlSource"));
    m_pageControlSource->setGeometry(8, 8, 289, 323);
    m_pageControlDestination->setObjectName(QStringLiteral("PageControlDestination"));
    m_pageControlDestination->setGeometry(338, 8, 289, 323);
    m_buttonAddSelected = NewButton(this, QStringLiteral("ButtonAddSelected"), QStringLiteral(">"), 70, true);
    m_buttonAddAll = NewButton(this, QStringLiteral("ButtonAddAll"), QStringLiteral(">>"), 101, true);
    m_buttonRemoveSelected = NewButton(this, QStringLiteral("ButtonRemoveSelected"), QStringLiteral("<"), 182, false);
    m_buttonRemoveAll = NewButton(this, QStringLiteral("ButtonRemoveAll"), QStringLiteral("<<"), 213, false);
    connect(m_buttonAddSelected, &QPushButton::clicked, this, &TFormSourceDest::ButtonAddSelectedClick);
    connect(m_buttonAddAll, &QPushButton::clicked, this, &TFormSourceDest::ButtonAddAllClick);
    connect(m_buttonRemoveSelected, &QPushButton::clicked, this, &TFormSourceDest::ButtonRemoveSelectedClick);
    connect(m_buttonRemoveAll, &QPushButton::clicked, this, &TFormSourceDest::ButtonRemoveAllClick);
}

// Members such as m_sources are destroyed before QWidget's destructor deletes child widgets, so
// without the deletes below the tabs would outlive the components they point to.
TFormSourceDest::~TFormSourceDest()
{
    // The tabs refer to the sides: they go first.
    delete m_pageControlSource;
    delete m_pageControlDestination;
}

void TFormSourceDest::SetModalRunner(ModalRunner runner) { Runner() = std::move(runner); }

void TFormSourceDest::AddSource(std::unique_ptr<TVSDComponent> source)
{
    // A null source is ignored and gets no tab.
    if (source)
        m_sources.push_back(std::move(source));
}

void TFormSourceDest::SetDestination(TVSDComponent_Destination *destination)
{
    m_destination = destination;
    // The destination is shown the rows of its offline dataset, replacing any dataset set on it
    // before. Without an offline dataset, the caller's dataset stays.
    if (destination && destination->GetOfflineDataSet())
        destination->SetDataSet(destination->GetOfflineDataSet()->GetDataSet());
}

TVTabSheetSourceDest *TFormSourceDest::GetSourceTab(int index) const
{
    // An index outside 0 to count-1 gives null.
    return index >= 0 && size_t(index) < m_sourceTabs.size() ? m_sourceTabs[size_t(index)] : nullptr;
}

void TFormSourceDest::BuildTabs()
{
    if (m_built)
        return;
    m_built = true;
    for (const std::unique_ptr<TVSDComponent> &source : m_sources) {
        auto *tab = new TVTabSheetSourceDest(false);
        const int index = m_pageControlSource->addTab(tab, QString());
        connect(tab, &TVTabSheetSourceDest::CaptionChanged, this,
                [this, tab](const QString &caption) {
                    m_pageControlSource->setTabText(m_pageControlSource->indexOf(tab), caption);
                });
        tab->SetComponent(source.get());
        // Sized to the tab widget as the constructor set it, 289 by 323.
        tab->LayoutToPage(m_pageControlSource->size());
        m_pageControlSource->setTabText(index, tab->Caption());
        // A double click in a source grid acts like the ">" button on that grid's selection.
        connect(tab->GetGrid(), &QTableView::doubleClicked, this, &TFormSourceDest::ButtonAddSelectedClick);
        m_sourceTabs.push_back(tab);
    }
    // With no destination there is no destination tab, and "<" then does nothing.
    if (m_destination) {
        m_destinationTab = new TVTabSheetSourceDest(true);
        const int index = m_pageControlDestination->addTab(m_destinationTab, QString());
        connect(m_destinationTab, &TVTabSheetSourceDest::CaptionChanged, this, [this](const QString &caption) {
            m_pageControlDestination->setTabText(m_pageControlDestination->indexOf(m_destinationTab), caption);
        });
        m_destinationTab->SetComponent(m_destination);
        m_destinationTab->LayoutToPage(m_pageControlDestination->size());
        m_pageControlDestination->setTabText(index, m_destinationTab->Caption());
    }
}

void TFormSourceDest::ShowPicker()
{
    BuildTabs();
    // With a runner set, the window is shown non-modally, passed to the runner and hidden when the
    // runner returns; exec is not called.
    if (Runner()) {
        show();
        Runner()(*this);
        hide();
        return;
    }
    exec();
}

TVTabSheetSourceDest *TFormSourceDest::ActiveSourceTab() const
{
    return qobject_cast<TVTabSheetSourceDest *>(m_pageControlSource->currentWidget());
}

void TFormSourceDest::ButtonAddSelectedClick()
{
    TVTabSheetSourceDest *tab = ActiveSourceTab();
    // Needs a current source tab and a destination with an offline dataset; otherwise nothing
    // changes.
    if (!tab || !m_destination || !m_destination->GetOfflineDataSet())
        return;
    const QList<int> rows = tab->SelectedRows();
    if (!rows.isEmpty())
        m_destination->GetOfflineDataSet()->LoadFromGrid(*tab->GetView(), rows);
}

void TFormSourceDest::ButtonAddAllClick()
{
    TVTabSheetSourceDest *tab = ActiveSourceTab();
    if (!tab || !m_destination || !m_destination->GetOfflineDataSet())
        return;
    // Every row of the current source tab's view is handed to the offline dataset, regardless of
    // the selection.
    m_destination->GetOfflineDataSet()->LoadFromDataSet(*tab->GetView());
}

void TFormSourceDest::ButtonRemoveSelectedClick()
{
    if (!m_destinationTab || !m_destination || !m_destination->GetOfflineDataSet())
        return;
    // Selected destination rows, by their position in the destination grid, are deleted from the
    // offline dataset's dataset.
    TVFormUtil::DeleteSelectedRows(*m_destination->GetOfflineDataSet()->GetDataSet(), m_destinationTab->SelectedRows());
}

void TFormSourceDest::ButtonRemoveAllClick()
{
    // Calls DeleteAllRows on the offline dataset directly, without involving the destination tab
    // or its selection.
    if (m_destination && m_destination->GetOfflineDataSet())
        m_destination->GetOfflineDataSet()->DeleteAllRows();
}
