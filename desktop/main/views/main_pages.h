#pragma once

#include "desktop/main/views/data_grid.h"

#include <QLineEdit>
#include <QToolBar>
#include <QWidget>

// The simple pages of the main page control: a tool bar over a grid, with
// a search box on the phonebook pages. Their commands are added by the
// command areas; the page only lays the controls out.
class TVGridPage : public QWidget {
    Q_OBJECT
public:
    // searchObjectName empty: no search box.
    TVGridPage(const QString &objectName, const QString &toolBarName, const QString &gridName,
               const QString &searchObjectName = {}, const QString &searchPlaceholder = {},
               QWidget *parent = nullptr);

    QToolBar *GetToolBar() const { return m_toolBar; }
    TVDataGrid *GetGrid() const { return m_grid; }
    // Null on a page without a search box.
    QLineEdit *GetSearchBox() const { return m_search; }

private:
    QToolBar *m_toolBar;
    TVDataGrid *m_grid;
    QLineEdit *m_search = nullptr;
};

// A page whose content another area of the window builds (the devices and
// the blocked numbers): an empty sheet with a vertical layout.
QWidget *MakeEmptyPage(const QString &objectName, QWidget *parent = nullptr);
