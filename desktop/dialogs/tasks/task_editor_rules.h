#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <ostream>

class TVCompositeTask;

// The task editor's rules that need no window: the proposed name of a new
// task, how an interval in days shows as a count of a unit, how the keyword
// filter type maps to its check boxes and radio buttons, and the save of a
// whole task.
namespace TaskEditorRules {

// Units of the interval list, in the order the list shows them.
enum IntervalUnit { iuSeconds = 0, iuMinutes = 1, iuHours = 2, iuDays = 3, iuWeeks = 4 };

// "TASK-n" for the first n from 1 to 999 whose text no name has (without
// regard to case); empty when all are taken.
QString NewTaskName(const QStringList &existingNames);

double UnitLengthInDays(int unit);
// The largest unit (weeks down to minutes) that is not longer than the
// interval and divides it into a whole count (within 0.01); seconds when
// none does.
int ChooseIntervalUnit(double intervalDays);
// The interval as a count of the unit, rounded to the nearest whole number.
int IntervalToCount(int unit, double intervalDays);
// The smallest count the unit allows: half a minute of seconds, else one.
int IntervalUnitMinimum(int unit);
// The count the box takes for the unit: raised to the minimum, lowered to
// the box's maximum.
int ClampIntervalCount(int unit, int count, int maximum);

// Keyword type radio buttons, in the order the group shows them.
enum KeywordButton { kbNone = -1, kbBeginWith = 0, kbExactPhrase = 1, kbMatchAny = 2, kbMatchAll = 3, kbNotMatchAny = 4 };

struct KeywordFilterControls {
    bool filterOn = false;
    bool caseSensitive = false;
    int button = kbNone;
    bool operator==(const KeywordFilterControls &) const = default;
};
void PrintTo(const KeywordFilterControls &controls, std::ostream *os);

// What the filter controls show for a stored KEYWORDFILTERTYPE. A value
// past the known ones shows the filter on, case sensitive, no type.
KeywordFilterControls KeywordControlsForType(int filterType);
// The KEYWORDFILTERTYPE the controls stand for: 0 with the filter off; a
// filter on without a type counts as "Begin With".
int KeywordTypeForControls(const KeywordFilterControls &controls);

// The message shown when another task already has the name.
QString DuplicateNameText(const QString &name);

enum class SaveOutcome { Saved, NameTaken, Failed };

// Stores the task with its recipient and filter lists. A task whose row
// exists is replaced by a copy under a new id; the old row goes in the same
// transaction, so a failed save leaves the stored task as it was and the
// task object with its old id. A name another task has (without regard to
// case) changes nothing. error holds the reason of a failure.
SaveOutcome SaveTask(const QSqlDatabase &db, TVCompositeTask &task, QString &error);

// Whether another task than the one with taskId has the name, compared
// without regard to case; false with error set when TASK could not be read.
bool NameTakenByOther(const QSqlDatabase &db, const QString &taskId, const QString &name, bool &taken,
                      QString &error);

} // namespace TaskEditorRules
