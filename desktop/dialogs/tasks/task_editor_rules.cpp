/*
 * Holds the task editor's rules that need no window, plus its save. The interval helpers turn a
 * day count into a unit and a whole count, then clamp that count. The keyword helpers map a stored
 * filter type to check-box and radio-button state and back. SaveTask first checks the name against
 * every other task. It then deletes and reinserts the task inside one transaction, and gives the
 * task its old id back when any step fails.
 */
#include "desktop/dialogs/tasks/task_editor_rules.h"

#include "core/base.h"
#include "store/db/db_statement.h"
#include "store/db/db_transaction.h"
#include "tasks/composite_task.h"
#include "tasks/db/dbitemlist_compositetask.h"
#include "tasks/task_types.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <array>
#include <cmath>

namespace TaskEditorRules {

QString NewTaskName(const QStringList &existingNames)
{
    // Numbers are tried in order, so the lowest free one wins: with "task-1" and "TASK-2" taken,
    // the result is "TASK-3".
    for (int n = 1; n <= 999; ++n) {
        const QString name = QStringLiteral("TASK-%1").arg(n);
        if (!existingNames.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return {};
}

double UnitLengthInDays(int unit)
{
    switch (unit) {
    case iuSeconds:
        return 1.0 / 86400.0;
    case iuMinutes:
        return 1.0 / 1440.0;
    case iuHours:
        return 1.0 / 24.0;
    case iuWeeks:
        return 7.0;
    default:
        // Days and any unknown unit count as one day.
        return 1.0;
    }
}

int ChooseIntervalUnit(double intervalDays)
{
    // The largest unit is tried first, so 14 days gives weeks with a count of 2. For 1.5 days,
    // weeks are skipped as too long, days fail with a count of 1.5, and hours win with a count of
    // 36.
    for (int unit : {iuWeeks, iuDays, iuHours, iuMinutes}) {
        const double length = UnitLengthInDays(unit);
        if (length > intervalDays)
            continue;
        const double count = intervalDays / length;
        // Only a fraction just above a whole count passes: a count of 2.004 is accepted, but one
        // of 1.996 is not.
        if (std::abs(count - std::trunc(count)) < 0.01)
            return unit;
    }
    return iuSeconds;
}

int IntervalToCount(int unit, double intervalDays)
{
    return int(std::llround(intervalDays / UnitLengthInDays(unit)));
}

int IntervalUnitMinimum(int unit)
{
    return unit == iuSeconds ? 30 : 1;
}

int ClampIntervalCount(int unit, int count, int maximum)
{
    const int minimum = IntervalUnitMinimum(unit);
    // Example: seconds with count 10 and maximum 999 give 30; hours with count 2000 and maximum
    // 999 give 999.
    if (count < minimum)
        return minimum;
    return count > maximum ? maximum : count;
}

void PrintTo(const KeywordFilterControls &controls, std::ostream *os)
{
    *os << "{filter " << (controls.filterOn ? "on" : "off") << ", case " << (controls.caseSensitive ? "on" : "off")
        << ", button " << controls.button << '}';
}

KeywordFilterControls KeywordControlsForType(int filterType)
{
    switch (filterType) {
    case kfNone:
        return {false, false, kbNone};
    case kfExactPhrase:
        return {true, false, kbExactPhrase};
    case kfMatchAny:
        return {true, false, kbMatchAny};
    case kfMatchAll:
        return {true, false, kbMatchAll};
    case kfExactPhraseCase:
        return {true, true, kbExactPhrase};
    case kfMatchAnyCase:
        return {true, true, kbMatchAny};
    case kfMatchAllCase:
        return {true, true, kbMatchAll};
    case kfMatchNone:
        return {true, false, kbNotMatchAny};
    case kfMatchNoneCase:
        return {true, true, kbNotMatchAny};
    case kfBeginWith:
        return {true, false, kbBeginWith};
    case kfBeginWithCase:
        return {true, true, kbBeginWith};
    default:
        // An unknown type such as 99 shows as filter on, case sensitive, no button, and is stored
        // back as kfBeginWithCase by KeywordTypeForControls.
        return {true, true, kbNone};
    }
}

int KeywordTypeForControls(const KeywordFilterControls &controls)
{
    if (!controls.filterOn)
        return kfNone;
    const bool cs = controls.caseSensitive;
    switch (controls.button) {
    case kbExactPhrase:
        return cs ? kfExactPhraseCase : kfExactPhrase;
    case kbMatchAny:
        return cs ? kfMatchAnyCase : kfMatchAny;
    case kbMatchAll:
        return cs ? kfMatchAllCase : kfMatchAll;
    case kbNotMatchAny:
        return cs ? kfMatchNoneCase : kfMatchNone;
    default:
        return cs ? kfBeginWithCase : kfBeginWith;
    }
}

QString DuplicateNameText(const QString &name)
{
    QString quoted = name;
    // Every single quote in the name is doubled before it goes into the translated text.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QCoreApplication::translate("TFormSMSTask", "SMS TaskName Name '%1' is already exists").arg(quoted);
}

bool NameTakenByOther(const QSqlDatabase &db, const QString &taskId, const QString &name, bool &taken,
                      QString &error)
{
    taken = false;
    QSqlQuery query(db);
    TVDBError dbError;
    // All other task names are read, and the comparison happens below in Qt, case-insensitively,
    // not in SQL.
    if (!RunSQL(query, {QStringLiteral("SELECT TASKNAME FROM TASK WHERE TASKID<>?"), {taskId}}, dbError)) {
        error = dbError.text;
        return false;
    }
    while (query.next()) {
        if (query.value(0).toString().compare(name, Qt::CaseInsensitive) == 0) {
            taken = true;
            break;
        }
    }
    return true;
}

SaveOutcome SaveTask(const QSqlDatabase &db, TVCompositeTask &task, QString &error)
{
    bool taken = false;
    if (!NameTakenByOther(db, task.GetID(), task.GetTaskName(), taken, error))
        return SaveOutcome::Failed;
    if (taken)
        return SaveOutcome::NameTaken;

    const QString oldId = task.GetID();
    TVDBItemList_CompositeTask tasks;
    tasks.SetConnection(db);
    TVDBTransaction transaction(db);
    if (!transaction.IsActive()) {
        error = transaction.GetError().text;
        return SaveOutcome::Failed;
    }
    // Each failure after the transaction began rolls back and restores the old id, because a new
    // id may already have been set on the task.
    const auto fail = [&](const QString &reason) {
        transaction.Rollback();
        task.SetID(oldId);
        error = reason;
        return SaveOutcome::Failed;
    };
    // An existing row is deleted first and the task gets a fresh id, so the insert below writes a
    // new row. When the lookup found no row but reported an error, the save stops here.
    if (!oldId.isEmpty() && tasks.RecordExists(oldId)) {
        if (!tasks.Delete(&task))
            return fail(tasks.GetLastError().text);
        task.SetID(TVBase::NewGuidText());
    } else if (tasks.GetLastError().IsError()) {
        return fail(tasks.GetLastError().text);
    }
    // A new task with an empty id gets its id here; a task with an id but no stored row keeps that
    // id.
    if (task.GetID().isEmpty())
        task.SetID(TVBase::NewGuidText());
    if (!tasks.Insert(&task))
        return fail(tasks.GetLastError().text);
    if (!transaction.Commit())
        return fail(transaction.GetError().text);
    return SaveOutcome::Saved;
}

} // namespace TaskEditorRules
