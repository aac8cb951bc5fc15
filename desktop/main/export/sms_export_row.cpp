/*
 * Converts one search row, read through a column-name lookup, into the date and strings of a sheet
 * row, and decides when a row must be skipped. Make checks the date and the folder code first. It
 * then copies the texts and rejects any that would not fit a cell once CellText has escaped them.
 * codePoints counts a surrogate pair as one character.
 */
#include "desktop/main/export/sms_export_row.h"

#include "core/messages/folder_codes.h"
#include "store/db/db_datetime.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVSMSExportRows", text); }

// Text of at most MaxCellText UTF-16 units cannot hold more code points than that, so counting is
// skipped. Longer text counts a high and low surrogate pair as one: an emoji of two units counts
// 1.
qsizetype codePoints(const QString &text)
{
    if (text.size() <= TVSMSExportRows::MaxCellText)
        return text.size();
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    }
    return count;
}

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

QString TVSMSExportRows::CellText(const QString &text)
{
    // Without "_x" no sequence can match, so the text is returned unchanged.
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 12);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Matches exactly "_x", four hex digits and "_". For example "_x0041_" becomes
        // "_x005F_x0041_", while "_x41_" is left alone. The i + 6 < size test keeps the closing
        // underscore inside the text.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && isHex(text[i + 2]) &&
            isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == u'_')
            escaped += QStringLiteral("_x005F");
        escaped += text[i];
    }
    return escaped;
}

const QStringList &TVSMSExportRows::Header()
{
    static const QStringList header = {
        QStringLiteral("DATE"),        QStringLiteral("SUBJECT"),   QStringLiteral("MESSAGE"),
        QStringLiteral("MOBILENUMBER"), QStringLiteral("CONTACTNAME"), QStringLiteral("GROUPNAME"),
        QStringLiteral("SMSTYPE"),     QStringLiteral("DEVICECODE"), QStringLiteral("IMSI"),
    };
    return header;
}

QString TVSMSExportRows::FolderName(int code)
{
    // The view's folder names are the export's: one table, one spelling.
    return TVFolderCodes::Name(code);
}

std::optional<TVSMSExportRow> TVSMSExportRows::Make(const ValueOf &value, TVDBDriver driver, QString &reason)
{
    TVSMSExportRow row;
    const QVariant date = value(QStringLiteral("SMSDATE"));
    // A NULL date, or a string of only spaces, counts as no date and leaves row.date null. Any
    // other value must convert, or the row is skipped and its first 40 characters are quoted.
    if (!date.isNull() && !(date.metaType().id() == QMetaType::QString && date.toString().trimmed().isEmpty())) {
        row.date = TVDBDateTime::FromDb(driver, date);
        if (!row.date.isValid()) {
            reason = tr("the date \"%1\" is not a date").arg(date.toString().left(40));
            return std::nullopt;
        }
    }
    const QVariant folder = value(QStringLiteral("SMSTYPE"));
    bool isNumber = false;
    // Surrounding spaces are allowed, so " 3 " gives 3, but "3a" or NULL skips the row.
    const int code = folder.toString().trimmed().toInt(&isNumber);
    if (folder.isNull() || !isNumber) {
        reason = tr("the folder code \"%1\" is not a number").arg(folder.toString().left(40));
        return std::nullopt;
    }
    row.folder = FolderName(code);
    row.subject = value(QStringLiteral("SMSSUBJECT")).toString();
    row.message = value(QStringLiteral("SMSMESSAGE")).toString();
    row.mobileNumber = value(QStringLiteral("MOBILENUMBER")).toString();
    row.contactName = value(QStringLiteral("CONTACTNAME")).toString();
    row.groupName = value(QStringLiteral("CONTACTGROUPNAME")).toString();
    row.deviceCode = value(QStringLiteral("DEVICECODE")).toString();
    row.imsi = value(QStringLiteral("IMSI")).toString();
    for (const QString *text : {&row.subject, &row.message, &row.mobileNumber, &row.contactName, &row.groupName,
                                &row.deviceCode, &row.imsi}) {
        // The escaped length is checked because each match adds six characters, so text just under
        // the limit can go over it. The reason reports the unescaped length.
        if (codePoints(CellText(*text)) > MaxCellText) {
            reason = tr("a text of %1 characters is longer than a spreadsheet cell holds").arg(codePoints(*text));
            return std::nullopt;
        }
    }
    return row;
}
