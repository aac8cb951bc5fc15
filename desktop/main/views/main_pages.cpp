/*
 * Lays out the main window's simple pages: a tool bar, with an optional search box taking the
 * spare width, above a grid that takes the remaining height; or an empty page with only a vertical
 * layout for other code to fill.
 */
#include "desktop/main/views/main_pages.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TVGridPage::TVGridPage(const QString &objectName, const QString &toolBarName, const QString &gridName,
                       const QString &searchObjectName, const QString &searchPlaceholder, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *top = new QHBoxLayout;
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(toolBarName);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(m_toolBar);
    // With an empty searchObjectName, m_search stays null, so callers must check GetSearchBox.
    if (!searchObjectName.isEmpty()) {
        m_search = new QLineEdit(this);
        m_search->setObjectName(searchObjectName);
        m_search->setPlaceholderText(searchPlaceholder);
        m_search->setClearButtonEnabled(true);
        top->addWidget(m_search, 1);
    }
    layout->addLayout(top);
    m_grid = new TVDataGrid(gridName, this);
    layout->addWidget(m_grid, 1);
}

QWidget *MakeEmptyPage(const QString &objectName, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(objectName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    return page;
}
