#include "desktop/data/importexport/sms_database_export.h"

#include "core/util.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVSmsDatabaseExport", text); }

int ColumnOf(const QAbstractItemModel &model, const QString &name)
{
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

} // namespace

const QStringList &TVSmsExportLinks::SourceFields()
{
    static const QStringList names{QStringLiteral("MOBILENUMBER"), QStringLiteral("SMSMESSAGE"),
                                   QStringLiteral("SMSDATE"),      QStringLiteral("SMSSUBJECT"),
                                   QStringLiteral("CONTACTNAME"),  QStringLiteral("CONTACTGROUPNAME"),
                                   QStringLiteral("SMSTYPE"),      QStringLiteral("DEVICECODE"),
                                   QStringLiteral("IMSI")};
    return names;
}

const QStringList &TVSmsExportLinks::Captions()
{
    static const QStringList names{QStringLiteral("MOBILENUMBER"), QStringLiteral("SMSMESSAGE"),
                                   QStringLiteral("DATE"),         QStringLiteral("SUBJECT"),
                                   QStringLiteral("CONTACTNAME"),  QStringLiteral("GROUPNAME"),
                                   QStringLiteral("SMSTYPE"),      QStringLiteral("DEVICECODE"),
                                   QStringLiteral("IMSI")};
    return names;
}

bool TVSmsExportLinks::Any() const
{
    return std::any_of(destination.begin(), destination.end(), [](const QString &d) { return !d.isEmpty(); });
}

namespace TVSmsDatabaseExport {

QDateTime DateOf(const QVariant &value)
{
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

bool Export(const QAbstractItemModel &rows, const TVSmsExportLinks &links, const QSqlDatabase &db,
            const QString &table, TVSmsDatabaseExportResult &result, QString &error)
{
    result = {};
    if (!links.Any()) {
        error = tr("no field is linked");
        return false;
    }
    const QStringList tables = db.tables(QSql::Tables);
    if (!tables.contains(table)) {
        error = tr("the database has no table \"%1\"").arg(table);
        return false;
    }
    const QSqlRecord record = db.record(table);
    QSqlDriver *driver = db.driver();
    // The linked values, each with its field and the source column.
    struct Link {
        int link;
        int column;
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
        used.append({i, ColumnOf(rows, TVSmsExportLinks::SourceFields()[i]), record.fieldName(index),
                     record.field(index).metaType().id()});
    }
    const QString tableName = driver->escapeIdentifier(table, QSqlDriver::TableName);
    QSqlQuery insert(db);
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList fields;
        QVariantList values;
        for (const Link &link : used) {
            const QVariant value =
                link.column < 0 ? QVariant() : rows.data(rows.index(r, link.column), Qt::EditRole);
            QVariant written = value;
            if (link.link == TVSmsExportLinks::DateLink) {
                written = DateValueFor(link.type, DateOf(value));
                if (!written.isValid())
                    continue;
            }
            fields.append(driver->escapeIdentifier(link.field, QSqlDriver::FieldName));
            values.append(written.isValid() ? written : QVariant(QMetaType(link.type)));
        }
        if (fields.isEmpty()) {
            result.failed.append({r + 1, tr("none of its linked values can be written")});
            continue;
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(tableName, fields.join(QStringLiteral(", ")),
                                     QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        if (!insert.prepare(sql)) {
            result.failed.append({r + 1, insert.lastError().text()});
            continue;
        }
        for (int v = 0; v < values.size(); ++v)
            insert.bindValue(v, values[v]);
        if (!insert.exec()) {
            result.failed.append({r + 1, insert.lastError().text()});
            continue;
        }
        ++result.written;
    }
    return true;
}

QString ReportText(const TVSmsDatabaseExportResult &result)
{
    QString text = tr("%1 SMS exported.").arg(result.written);
    if (!result.failed.isEmpty()) {
        text += tr("\n%1 row(s) could not be written:").arg(result.failed.size());
        for (int i = 0; i < qMin<int>(10, result.failed.size()); ++i)
            text += tr("\nrow %1: %2").arg(result.failed[i].row).arg(result.failed[i].reason);
    }
    return text;
}

} // namespace TVSmsDatabaseExport
