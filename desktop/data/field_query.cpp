/*
 * Builds a bound COUNT query on one table from a list of field conditions. Each condition's field
 * name must resolve through KnownColumn against known, else the whole build is refused, with the
 * reason in why when given. table and keyField go into the text as given; values are always bound
 * to "?" placeholders. Null conditions are skipped.
 */
#include "desktop/data/field_query.h"

#include "store/dbitemlist.h"

std::optional<TVBoundSQL> TVRecordCount::BuildSQL(const TVItemList_FieldQuery &conditions, const QString &table,
                                                  const QString &keyField, const QStringList &known, QString *why)
{
    const auto refuse = [why](const QString &text) -> std::optional<TVBoundSQL> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    TVBoundSQL sql{QStringLiteral("SELECT COUNT(") + keyField + QStringLiteral(") AS RECORDCOUNT FROM ") + table +
                       u' ',
                   {}};
    for (int i = 0; i < conditions.GetCount(); ++i) {
        const TVFieldQuery *condition = conditions.GetItem(i);
        if (!condition)
            continue;
        const std::optional<QString> column = TVDBItemList::KnownColumn(condition->GetFieldName(), known);
        if (!column)
            return refuse(QStringLiteral("\"%1\" is not a column of %2").arg(condition->GetFieldName().left(60), table));
        QVariant value = condition->GetValue();
        // Number conditions bind as an integer when the trimmed text parses as one, else as a
        // double: "12" binds 12, "1.5" binds 1.5.
        if (condition->GetValueKind() == TVFieldQuery::kNumber) {
            bool ok = false;
            const QString text = condition->GetValue().trimmed();
            const qlonglong whole = text.toLongLong(&ok);
            if (ok) {
                value = whole;
            } else {
                const double real = text.toDouble(&ok);
                if (!ok)
                    return refuse(QStringLiteral("\"%1\" is not a number").arg(condition->GetValue().left(60)));
                value = real;
            }
        }
        // An empty value list marks the first condition, which opens WHERE; later ones join with
        // AND.
        sql.text += (sql.values.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + *column +
                    QStringLiteral("=?");
        sql.values << value;
    }
    return sql;
}
