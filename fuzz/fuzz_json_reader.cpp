// Backup files are edited by hand and copied between machines: the JSON
// reader must take any text without crashing or hanging, and what it accepts
// must write back to a text that reads back to the same tree.
#include "desktop/data/backup/backup_values.h"
#include "desktop/data/json/json_value.h"

#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// What a restore does with each value of a row: any value, any column.
void ConvertForEveryColumn(const TVJSONValue &value)
{
    static const TVBackupColumn columns[] = {
        {QStringLiteral("T"), BackupColumnKind::Text},
        {QStringLiteral("I"), BackupColumnKind::Integer, -2147483648LL, 2147483647LL},
        {QStringLiteral("R"), BackupColumnKind::Real},
        {QStringLiteral("B"), BackupColumnKind::Boolean},
        {QStringLiteral("D"), BackupColumnKind::DateTime},
    };
    for (const TVBackupColumn &column : columns) {
        QString why;
        const std::optional<QVariant> converted = FileValueToColumn(value, column, TVDBDriver::PostgreSQL, why);
        Require(converted.has_value() || !why.isEmpty());
    }
}

// A date-time text or day number that reads writes back to one that reads
// to the same value.
void DateTimesRoundTrip(const QString &text)
{
    for (const std::optional<TVWallClock> &wall : {TVWallClock::FromText(text), TVWallClock::FromDayNumberText(text)}) {
        if (wall)
            Require(TVWallClock::FromDayNumberText(wall->DayNumberText()) == wall);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (size < 64)
        DateTimesRoundTrip(text);
    TVJSONValue value;
    const bool accepted = value.Parse(text);
    // A restore takes the items as they are read: that changes what is
    // kept, never what is accepted.
    const TVJSONAbortFlag never{false};
    TVJSONValue streamed;
    const TVJSONItemSink takeAll = [](const QStringList &, std::unique_ptr<TVJSONValue> &item) {
        for (int i = 0; i < item->GetMemberCount(); ++i) {
            if (const TVJSONValue *member = item->GetMember(i)->GetValue())
                ConvertForEveryColumn(*member);
        }
        ConvertForEveryColumn(*item);
        return JSONItemUse::Taken;
    };
    Require(streamed.Parse(text, never, takeAll) == accepted);
    const QString written = value.Serialize(false);
    if (!accepted) {
        Require(value.GetMemberCount() == 0 && value.GetItemCount() == 0);
        return 0;
    }
    // A single string is read with other escape rules than members are, so
    // only objects and arrays promise to read back as they were written.
    if (value.GetType() != JSONValueType::Object && value.GetType() != JSONValueType::Array)
        return 0;
    TVJSONValue again;
    Require(again.Parse(written));
    Require(again.Serialize(false) == written);
    TVJSONValue withBreaks;
    Require(withBreaks.Parse(value.Serialize(true)));
    Require(withBreaks.Serialize(false) == written);
    return 0;
}
