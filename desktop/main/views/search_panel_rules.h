#pragma once

#include "core/messages/folder_codes.h"
#include "store/dbitemlist.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>

// How the controls of the message search page become search criteria and
// back, and the suggestions of its mobile-number box, free of widgets.
namespace TVSearchPanelRules {

// The nine folder items of the page, item n being folder code n.
inline constexpr int kFolderItems = 9;
using FolderChecks = std::array<bool, kFolderItems>;

// Bit n for each checked item; with the recipients shown, each sent folder
// brings the rows of its recipients along (1 -> 11, 2 -> 12, 3 -> 14,
// 6 -> 13, 5 -> 15).
FolderMask MaskFromChecks(const FolderChecks &checks, bool showRecipients);
FolderChecks ChecksFromMask(FolderMask mask);

// The range a date filter from one day to another covers: from the first
// day's midnight up to, not including, the midnight after the last day, so
// the whole last day counts (its last second included).
QDateTime RangeStart(const QDate &from);
QDateTime RangeEnd(const QDate &to);
// The day a picker shows for a range's end.
QDate LastDayOf(const QDateTime &rangeEnd);

// "SMS Folder is not selected, please select at least one SMS Folder"
QString NoFolderText();
// "SMS Search", "SMS Search (Result n items)"
QString SearchCaption();
QString SearchCaption(int count);

// What the page says while a search runs and how it ended: "Searching...",
// "Counting..." (the first page is shown), "Search stopped.", "Search
// failed: " and why.
QString SearchingText();
QString CountingText();
QString StoppedText();
QString FailedText(const QString &why);

// Suggestions stop as soon as the text holds a comma (several numbers).
bool SuggestionsWanted(const QString &number);

// The three look-ups of numbers that begin with the typed text, each of at
// most rows rows: senders of INBOX (only of the inbox and deleted-inbox
// folders when either is checked), phonebook numbers, number recipients.
QList<TVBoundSQL> SuggestionQueries(const QString &number, FolderMask mask, SQLDialect dialect, int rows = 5);
// Runs them in turn and returns the numbers they found, each once, in the
// order found; the phonebook and recipients are asked only when the first
// look-up ran. Failures end the look-ups; what was found stays.
QStringList SuggestMobileNumbers(const QSqlDatabase &db, const QString &number, FolderMask mask, SQLDialect dialect);

} // namespace TVSearchPanelRules
