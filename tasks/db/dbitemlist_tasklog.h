#pragma once

#include "store/dbitemlist.h"

#include <QVariant>

#include <optional>

// Adapter of TASKLOG for TVTaskLog: writes the row of each task run and of
// each missed timer cycle, reads rows back, gives the task editor's log grid
// its columns and cell texts, and deletes a task's rows by its name.
//
// The SQL columns are written only when the task's SQL part was enabled,
// INPUTINBOXID and OUTPUTOUTBOXID only when its send part was; the others
// keep the database's default (NULL).
class TVDBItemList_TaskLog : public TVDBItemList {
public:
    TVDBItemList_TaskLog();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;

    // Deletes every row of the task of that name (exactly that name).
    bool DeleteByTaskName(const QString &taskName);

    // The log grid of an event task and of a timer task.
    static void SetEventGridColumns(TVGridColumns &grid);
    static void SetTimerGridColumns(TVGridColumns &grid);

    // The cell text of a column whose display the log grid overrides
    // (names compared without regard to case); nullopt for any other. A
    // NULL value keeps the data set's own (empty) display.
    std::optional<QString> DisplayText(const QString &column, const QVariant &value) const;
    static QString TaskModeText(const QVariant &value);
    static QString YesNoText(const QVariant &value);
    static QString EnabledText(const QVariant &value);
    static QString IntervalExecutedText(const QVariant &value);
    QString TimestampText(const QVariant &value) const;
};
