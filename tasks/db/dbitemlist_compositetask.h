#pragma once

#include "store/dbitemlist.h"

#include <QStringList>
#include <QVariant>

#include <optional>

class TVCompositeTask;
class TVTimerTaskProperties;

// Adapter of TASK for TVCompositeTask. Every read and write covers a whole
// task: the row with its recipients and its four filter lists. A write
// (Insert or Update) replaces the task's member rows in the same
// transaction as the row; a delete removes them with it. A task whose
// members cannot all be read does not read at all: a black list that did
// not load must never pass for an empty one.
//
// A write is refused for a timer task with an interval of zero or less and
// for a name that another task has without regard to case (the task log
// refers to tasks by name).
class TVDBItemList_CompositeTask : public TVDBItemList {
public:
    TVDBItemList_CompositeTask();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;
    bool Validate(TVBase *item) override;
    // The rows in TASKNAME order, each task with its members. False when
    // no task was read, the query failed or a task could not be read whole
    // (that task is left out; the others are in the list).
    bool LoadAll(TVItemList &list) override;

    // Saves the run state of a timer task: ISLASTEXECMISSED, LASTEXECCYCLE,
    // LASTEXEC and NEXTEXECCYCLE of the schedule's task, and TASKENABLED 0
    // when the schedule has switched itself off; nothing else of the row.
    // True when the statement ran (also when the row is gone).
    bool UpdateRunState(const TVTimerTaskProperties &schedule);
    // Takes the write lock on the task's row for the rest of the caller's
    // transaction, so that an edit saved meanwhile waits for it. True when
    // the row exists, false when it does not, nullopt (error recorded) when
    // the statement failed.
    std::optional<bool> LockTask(const QString &taskId);
    // Every stored value of the task: its row and its member rows. Two
    // reads give equal lists exactly when nothing was changed in between.
    // version is empty when the row does not exist. False (error recorded)
    // when the tables could not be read.
    bool ReadStoredVersion(const QString &taskId, std::optional<QVariantList> &version);
    // What a write of the task would store that an edit can change: its
    // row's values and, list by list, its member entries' values, without
    // the keys the store gives the task and its members. Two tasks give
    // equal lists exactly when storing either writes the same. No database
    // access.
    QVariantList EditableValues(TVCompositeTask &task);
    // Appends the TASKID of every enabled task of that mode, in TASKNAME
    // order. False when the table could not be read.
    bool GetEnabledTaskIDs(QStringList &ids, int mode);

    // The task list grid: the name and the status.
    static void SetGridColumns(TVGridColumns &grid);
    // "Enabled" for the value 1, "Disabled" for any other, no text for NULL.
    static QString TaskEnabledText(const QVariant &value);
    // The cell text of a column whose display the task grid overrides
    // (TASKENABLED when it holds integers); nullopt for any other.
    static std::optional<QString> DisplayText(const QString &column, const QVariant &value);

private:
    bool ReplaceMembers(TVBase *item);
    bool DeleteMembers(TVBase *item);
    bool LoadMembers(TVCompositeTask &task);
    // Another task already has the name, compared without regard to case;
    // nullopt (error recorded) when the names could not be read.
    std::optional<bool> NameTaken(const TVCompositeTask &task);
};

// The same adapter over the enabled event tasks only: mode 3 or 4, with the
// SQL part or the send part on. Read-only.
class TVDBItemList_CompositeEventTask : public TVDBItemList_CompositeTask {
public:
    TVDBItemList_CompositeEventTask();
};
