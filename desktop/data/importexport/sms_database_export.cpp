/*
 * Writes found messages into a table of another database. Export first checks the links against
 * the table's fields. Then, for each source row, it builds an INSERT of only the linked fields
 * with bound values, prepares the statement again only when its text changes, and leaves the
 * running to TVWriteBatches. TVWriteBatches groups rows into transactions and wraps each row in a
 * nested one. A failing row goes into result.failed and the loop goes on, while a batch that
 * cannot begin or commit ends the export. DateOf and DateValueFor turn the date link from the
 * source's form into the destination field's type.
 */
#include "desktop/data/importexport/sms_database_export.h"

#include "core/util.h"

#include "desktop/data/progress/progress_status.h"
#include "store/db/db_transaction.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <memory>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVSmsDatabaseExport", text); }

// Rows written in transactions of kBatchRows, each row in a savepoint of
// its own: a row that fails is rolled back alone (on PostgreSQL a failed
// statement would otherwise spoil the whole transaction), and what a failed
// commit took with it is no longer counted.
class TVWriteBatches {
public:
    static constexpr int kBatchRows = 500;

    explicit TVWriteBatches(const QSqlDatabase &db) : m_db(db) {}

    // Runs write for one row; false with why when it failed (the row is
    // then rolled back) or when the batch could not be begun or committed
    // (Broken: nothing more can be written).
    bool Write(const std::function<bool(QString &)> &write, QString &why)
    {
        // A batch is begun only when a row comes after a commit or at the start, so an export with
        // no row to write opens no transaction.
        if (!m_batch) {
            m_batch = std::make_unique<TVDBTransaction>(m_db);
            if (!m_batch->IsActive())
                return Break(m_batch->GetError().text, why);
        }
        // This transaction is made while the batch is open, so it acts as the row's savepoint;
        // rolling it back leaves the batch's earlier rows in place.
        TVDBTransaction row(m_db);
        if (!row.IsActive() || !write(why) || !row.Commit()) {
            // The row transaction's error is used only when write gave no reason, so the
            // statement's own error text comes first.
            if (why.isEmpty())
                why = row.GetError().text;
            row.Rollback();
            return false;
        }
        // At 500 pending rows the batch is committed. A failed commit breaks the writer, because
        // those rows are lost, and Committed keeps only what earlier commits took.
        if (++m_pending >= kBatchRows && !Commit(why))
            return Break(why, why);
        return true;
    }

    // Commits the last batch; false with why when that failed.
    bool Finish(QString &why) { return Commit(why); }

    bool Broken() const { return m_broken; }
    int Committed() const { return m_committed; }

private:
    // The pending rows are added to m_committed only when the commit succeeds. Either way the
    // batch is dropped and the count restarts, so the next Write begins a new batch.
    bool Commit(QString &why)
    {
        if (!m_batch)
            return true;
        const bool ok = m_batch->Commit();
        if (ok)
            m_committed += m_pending;
        else
            why = tr("the rows could not be committed: %1").arg(m_batch->GetError().text);
        m_batch.reset();
        m_pending = 0;
        return ok;
    }

    bool Break(const QString &text, QString &why)
    {
        why = text;
        m_broken = true;
        m_batch.reset();
        m_pending = 0;
        return false;
    }

    QSqlDatabase m_db;
    std::unique_ptr<TVDBTransaction> m_batch;
    // Rows written in the open batch but not yet committed.
    int m_pending = 0;
    // Rows of batches whose commit succeeded; this is what the result reports as written.
    int m_committed = 0;
    bool m_broken = false;
};

} // namespace

const QStringList &TVSmsExportLinks::SourceFields()
{
    // Link order: destination[i] names the field that gets SourceFields()[i], and index 2 is
    // DateLink.
    static const QStringList names{QStringLiteral("MOBILENUMBER"), QStringLiteral("SMSMESSAGE"),
                                   QStringLiteral("SMSDATE"),      QStringLiteral("SMSSUBJECT"),
                                   QStringLiteral("CONTACTNAME"),  QStringLiteral("CONTACTGROUPNAME"),
                                   QStringLiteral("SMSTYPE"),      QStringLiteral("DEVICECODE"),
                                   QStringLiteral("IMSI")};
    return names;
}

const QStringList &TVSmsExportLinks::Captions()
{
    // Same order as SourceFields; only the date, subject and group captions read differently.
    static const QStringList names{QStringLiteral("MOBILENUMBER"), QStringLiteral("SMSMESSAGE"),
                                   QStringLiteral("DATE"),         QStringLiteral("SUBJECT"),
                                   QStringLiteral("CONTACTNAME"),  QStringLiteral("GROUPNAME"),
                                   QStringLiteral("SMSTYPE"),      QStringLiteral("DEVICECODE"),
                                   QStringLiteral("IMSI")};
    return names;
}

bool TVSmsExportLinks::Any() const
{
    // Export refuses to run unless at least one destination is named.
    return std::any_of(destination.begin(), destination.end(), [](const QString &d) { return !d.isEmpty(); });
}

namespace TVSmsDatabaseExport {

QDateTime DateOf(const QVariant &value)
{
    // The date is chosen by the variant's stored type, not by converting it: an integer, or any
    // type not listed here, gives an invalid date.
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::Double:
    case QMetaType::Float:
        return TVUtil::DayNumberToDateTime(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // ISO first (with or without milliseconds), then the same layout with a space between date
        // and time, down to seconds.
        QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!date.isValid())
            date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return date;
    }
    default:
        return QDateTime();
    }
}

QVariant DateValueFor(int metaTypeId, const QDateTime &date)
{
    if (!date.isValid())
        return QVariant();
    switch (metaTypeId) {
    case QMetaType::QDateTime:
        return date;
    case QMetaType::QString: {
        const QLocale locale;
        const double days = TVUtil::DateTimeToDayNumber(date);
        // A day number from 0 up to below 1 is a time with no date, so a text field gets only the
        // time. A date at midnight gets only the date, and anything else gets both, all in the
        // system locale's short format.
        if (days >= 0 && days < 1)
            return locale.toString(date.time(), QLocale::ShortFormat);
        if (date.time() == QTime(0, 0))
            return locale.toString(date.date(), QLocale::ShortFormat);
        return locale.toString(date, QLocale::ShortFormat);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return TVUtil::DateTimeToDayNumber(date);
    default:
        return QVariant();
    }
}

bool Export(TVRowSource &rows, const TVSmsExportLinks &links, const QSqlDatabase &db, const QString &table,
            TVSmsDatabaseExportResult &result, QString &error, TVProgressStatus *status, int total)
{
    result = {};
    if (!links.Any()) {
        error = tr("no field is linked");
        return false;
    }
    // The table must be one the database lists, matched exactly; only then is its name quoted by
    // the driver.
    const QStringList tables = db.tables(QSql::Tables);
    if (!tables.contains(table)) {
        error = tr("the database has no table \"%1\"").arg(table);
        return false;
    }
    const QSqlRecord record = db.record(table);
    QSqlDriver *driver = db.driver();
    // The linked values, each with its field.
    struct Link {
        int link;
        QString field;
        int type;
    };
    QList<Link> used;
    for (int i = 0; i < TVSmsExportLinks::Count; ++i) {
        const QString &field = links.destination[size_t(i)];
        if (field.isEmpty())
            continue;
        const int index = record.indexOf(field);
        if (index < 0) {
            error = tr("the table \"%1\" has no field \"%2\"").arg(table, field);
            return false;
        }
        // The name is kept as the table spells it, and the field's type is kept so that a date can
        // be turned into it and a NULL can be typed.
        used.append({i, record.fieldName(index), record.field(index).metaType().id()});
    }
    const QString tableName = driver->escapeIdentifier(table, QSqlDriver::TableName);
    TVWriteBatches batches(db);
    QSqlQuery insert(db);
    QString prepared;
    // Counts every source row read, so failures are reported with 1 for the first row.
    int row = 0;
    while (rows.Next()) {
        ++row;
        // The stop is checked after a row was read but before it is written, so that row is not
        // exported.
        if (status && status->GetStopRequested()) {
            result.stopped = true;
            break;
        }
        QStringList fields;
        QVariantList values;
        for (const Link &link : used) {
            const QVariant value = rows.Value(TVSmsExportLinks::SourceFields()[link.link]);
            QVariant written = value;
            if (link.link == TVSmsExportLinks::DateLink) {
                written = DateValueFor(link.type, DateOf(value));
                // A date that cannot be read, or that cannot go into the field's type, leaves the
                // field out of this row's INSERT; the column then gets what the table gives an
                // omitted column.
                if (!written.isValid())
                    continue;
            }
            fields.append(driver->escapeIdentifier(link.field, QSqlDriver::FieldName));
            // Any other invalid value, such as a NULL from the source, is bound as a null of the
            // field's type.
            values.append(written.isValid() ? written : QVariant(QMetaType(link.type)));
        }
        // This can only happen when the date was the one link and had to be left out.
        if (fields.isEmpty()) {
            result.failed.append({row, tr("none of its linked values can be written")});
            continue;
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(tableName, fields.join(QStringLiteral(", ")),
                                     QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        // Rows with the same fields share one prepared statement; a row that drops the date
        // changes the text and is prepared anew. prepared is cleared first, so a failed prepare is
        // never taken as ready.
        if (sql != prepared) {
            prepared.clear();
            if (!insert.prepare(sql)) {
                result.failed.append({row, insert.lastError().text()});
                continue;
            }
            prepared = sql;
        }
        QString why;
        if (!batches.Write(
                [&](QString &failure) {
                    for (int v = 0; v < values.size(); ++v)
                        insert.bindValue(v, values[v]);
                    if (insert.exec())
                        return true;
                    failure = insert.lastError().text();
                    return false;
                },
                why)) {
            // Broken means a batch could not begin or commit: the export ends and reports only the
            // committed rows.
            if (batches.Broken()) {
                error = why;
                result.written = batches.Committed();
                return false;
            }
            // Any other failure belongs to this row alone: it is listed with its row number and
            // the loop goes on.
            result.failed.append({row, why});
        }
        if (status && total > 0)
            status->SetStepPercent(static_cast<int>(qint64(row) * 100 / total));
    }
    // The last, partial batch is committed here; if that fails, error gets the reason.
    if (!batches.Finish(error)) {
        result.written = batches.Committed();
        return false;
    }
    result.written = batches.Committed();
    // A read error of the source is checked after the commit, so the rows before it stay written
    // and counted.
    if (!rows.GetErrorText().isEmpty()) {
        error = tr("the found SMS could not be read: %1").arg(rows.GetErrorText());
        return false;
    }
    if (status && !result.stopped)
        status->SetStepPercent(100);
    return true;
}

QString ReportText(const TVSmsDatabaseExportResult &result)
{
    QString text = tr("%1 SMS exported.").arg(result.written);
    if (!result.failed.isEmpty()) {
        text += tr("\n%1 row(s) could not be written:").arg(result.failed.size());
        // At most the first ten failed rows are listed, with no line for the rest.
        for (int i = 0; i < qMin<int>(10, result.failed.size()); ++i)
            text += tr("\nrow %1: %2").arg(result.failed[i].row).arg(result.failed[i].reason);
    }
    if (result.stopped)
        text += tr("\nThe export was stopped; the rows after it were not exported.");
    return text;
}

} // namespace TVSmsDatabaseExport
