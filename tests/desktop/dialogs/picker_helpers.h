#pragma once

#include "desktop/dialogs/sourcedest/formsourcedest.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// Driving the source-destination picker from a test.

// Selects the rows of a picker grid that show one of texts in a cell.
inline void SelectShown(QTableView *grid, const QStringList &texts)
{
    grid->clearSelection();
    QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (texts.contains(model->index(row, column).data().toString())) {
                grid->selectionModel()->select(model->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
                break;
            }
        }
    }
}

inline void ClickPicker(TFormSourceDest &picker, const char *name)
{
    auto *button = picker.findChild<QPushButton *>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Ends the picker's test runner however a test leaves.
struct PickerRunner {
    explicit PickerRunner(TFormSourceDest::ModalRunner runner) { TFormSourceDest::SetModalRunner(std::move(runner)); }
    ~PickerRunner() { TFormSourceDest::SetModalRunner({}); }
};

