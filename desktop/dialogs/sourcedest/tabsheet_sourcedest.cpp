/*
 * One picker tab: a search box, its label and a grid showing a side's rows through a
 * TVSearchProxyModel. SetComponent connects the side's dataset to the view and the grid, and
 * LayoutToPage sizes them to the page. Any reset, layout change, insert or removal in the view
 * re-emits the caption with the current row count. Typing filters a source through the view, but
 * filters the destination on its own memory table.
 */
#include "desktop/dialogs/sourcedest/tabsheet_sourcedest.h"

#include "desktop/data/form/formutil.h"
#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/search_proxy_model.h"
#include "desktop/dialogs/sourcedest/sdcomponent.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <cmath>

TVTabSheetSourceDest::TVTabSheetSourceDest(bool destination, QWidget *parent)
    : QWidget(parent), m_destination(destination), m_search(new QLineEdit(this)),
      m_label(new QLabel(tr("Search "), this)), m_grid(new QTableView(this)), m_view(new TVSearchProxyModel(this))
{
    m_search->setObjectName(QStringLiteral("EditSearch"));
    m_label->setObjectName(QStringLiteral("LabelSearch"));
    m_grid->setObjectName(QStringLiteral("GridSourceDest"));
    m_search->setGeometry(70, 13, 200, m_search->sizeHint().height());
    m_label->setGeometry(10, 15, 50, m_label->sizeHint().height());
    // The grid starts below the search box, leaving the box's top gap twice plus 10 pixels: with y
    // 13 and a box 22 high, the grid sits at y 58.
    m_grid->move(10, 2 * m_search->y() + m_search->height() + 10);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->verticalHeader()->hide();
    connect(m_search, &QLineEdit::textChanged, this, &TVTabSheetSourceDest::SearchEditChange);
    connect(m_view, &QAbstractItemModel::modelReset, this, &TVTabSheetSourceDest::RefreshCaption);
    connect(m_view, &QAbstractItemModel::layoutChanged, this, &TVTabSheetSourceDest::RefreshCaption);
    connect(m_view, &QAbstractItemModel::rowsInserted, this, &TVTabSheetSourceDest::RefreshCaption);
    connect(m_view, &QAbstractItemModel::rowsRemoved, this, &TVTabSheetSourceDest::RefreshCaption);
}

void TVTabSheetSourceDest::SetComponent(TVSDComponent *component)
{
    m_component = component;
    m_view->setSourceModel(component ? component->GetDataSet() : nullptr);
    if (component)
        component->BindGrid(m_grid, m_view);
    // The search box and label are hidden when there is no component or it has no search fields.
    const bool searchable = component && !component->SearchFields().isEmpty();
    m_search->setVisible(searchable);
    m_label->setVisible(searchable);
    RefreshCaption();
}

void TVTabSheetSourceDest::LayoutToPage(const QSize &page)
{
    const int top = 2 * m_search->y() + m_search->height();
    // The grid is 85% of the page height less the top offset and 90% of its width. For a 289 by
    // 323 page with a top of 48, that gives 227 high (323 × 0.85 = 274.55, less 48, rounded) and
    // 260 wide; the height is clamped at 0.
    const int height = int(std::lround(0.85 * page.height() - top));
    const int width = int(std::lround(0.9 * page.width()));
    m_grid->resize(width, qMax(0, height));
    // The search box stretches to the grid's right edge, never to a negative width.
    m_search->resize(qMax(0, width - m_search->x()), m_search->height());
}

QList<int> TVTabSheetSourceDest::SelectedRows() const
{
    return m_grid->selectionModel() ? TVFormUtil::SelectedRows(*m_grid->selectionModel()) : QList<int>();
}

QString TVTabSheetSourceDest::Caption() const
{
    const QString caption = m_component ? m_component->GetCaption() : QString();
    // The caption is the side's caption followed by the view's row count, as "X (12)"; without a
    // component it is just " (12)".
    return caption + QStringLiteral(" (") + QString::number(m_view->rowCount()) + QStringLiteral(")");
}

void TVTabSheetSourceDest::RefreshCaption() { emit CaptionChanged(Caption()); }

void TVTabSheetSourceDest::SearchEditChange(const QString &text)
{
    // Before SetComponent there is nothing to filter.
    if (!m_component)
        return;
    if (m_destination) {
        // The destination's own filter, so "<<" removes what is shown.
        if (auto *table = qobject_cast<TVMemoryTable *>(m_component->GetDataSet()))
            TVFormUtil::ApplySearchFilter(text, m_component->SearchFields(), *table);
    } else {
        // A source is filtered only in the view; its dataset is left unchanged.
        m_view->SetSearch(text, m_component->SearchFields());
    }
    RefreshCaption();
}
