#include "engine/log/logsecrets.h"

#include <QRegularExpression>

QString TVLogSecrets::Masked(const QString &text)
{
    // key = value, the value either double-quoted (quotes inside doubled) or
    // running to the next ";" or line end. A value may hold blanks, so a
    // libpq-style "password=x host=y" loses its tail too: better too much
    // hidden than a secret shown.
    static const QRegularExpression secret(
        QStringLiteral(R"((\b(?:password|passwd|pwd)\s*=\s*)("(?:[^"]|"")*"?|[^;\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(u'='))
        return text;
    QString masked = text;
    masked.replace(secret, QStringLiteral("\\1****"));
    return masked;
}
