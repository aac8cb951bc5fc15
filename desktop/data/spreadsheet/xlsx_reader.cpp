/*
 * Opens an .xlsx package from a file or from bytes, then Load finds the workbook part through the
 * package relations, reads its sheet list, resolves each sheet's relation id to a part path and
 * loads the shared strings and styles that every sheet's values depend on. Open and OpenData
 * always call Close first, so nothing from an earlier workbook mixes with the new one. Each sheet
 * read goes through SheetXml, which checks the open state and the index before unpacking, and then
 * hands the bytes with shared strings, styles and date system to TVXlsxParts. Failures record
 * their text through Fail and return false; a successful sheet read clears the error text.
 */
#include "desktop/data/spreadsheet/xlsx_reader.h"

#include <QCoreApplication>

namespace {

// Messages are looked up in the "TVXlsxReader" translation context.
QString tr(const char *text) { return QCoreApplication::translate("TVXlsxReader", text); }

// The target of the first relation of that type (the end of its type URI:
// transitional and strict files differ in the rest).
QString targetOfType(const QList<TVXlsxRelation> &relations, QStringView typeEnd)
{
    for (const TVXlsxRelation &relation : relations) {
        if (relation.type.endsWith(typeEnd))
            return relation.target;
    }
    // Empty tells the caller to keep or fall back on its default part name.
    return QString();
}

}  // namespace

bool TVXlsxReader::Open(const QString &fileName)
{
    Close();
    QString error;
    // A failed package open leaves the reader closed, as Close has already run.
    if (!m_package.OpenFile(fileName, error))
        return Fail(error);
    return Load();
}

bool TVXlsxReader::OpenData(const QByteArray &bytes)
{
    Close();
    QString error;
    if (!m_package.OpenData(bytes, error))
        return Fail(error);
    return Load();
}

void TVXlsxReader::Close()
{
    m_package.Close();
    m_workbook = {};
    m_sheetParts.clear();
    m_sharedStrings.clear();
    m_styles = {};
    m_errorText.clear();
}

bool TVXlsxReader::Fail(const QString &text)
{
    m_errorText = text;
    return false;
}

bool TVXlsxReader::Load()
{
    QString error;
    // The package's own relations name the workbook part.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    // The package relations are optional: without them "xl/workbook.xml" is assumed, but a damaged
    // relations part fails the open instead of being ignored.
    if (m_package.HasPart(QStringLiteral("_rels/.rels"))) {
        const std::optional<QByteArray> rels = m_package.ReadPart(QStringLiteral("_rels/.rels"), error);
        QList<TVXlsxRelation> relations;
        if (!rels || !TVXlsxParts::ParseRelations(*rels, relations, error))
            return Fail(tr("_rels/.rels: %1").arg(error));
        // Resolved from an empty source part, the target is taken from the package root.
        const QString target = targetOfType(relations, u"/officeDocument");
        if (!target.isEmpty())
            workbookPart = TVXlsxParts::ResolveTarget(QString(), target);
    }
    const std::optional<QByteArray> workbook = m_package.ReadPart(workbookPart, error);
    // A zip without the workbook part, for example, fails here with the package's own reason.
    if (!workbook)
        return Fail(tr("not an .xlsx workbook: %1").arg(error));
    if (!TVXlsxParts::ParseWorkbook(*workbook, m_workbook, error))
        return Fail(tr("%1: %2").arg(workbookPart, error));

    // Stays empty when the workbook has no relations part; every sheet then gets an empty part,
    // and shared strings and styles fall back to their default names.
    QList<TVXlsxRelation> relations;
    const QString relationsPart = TVXlsxParts::RelationsPartOf(workbookPart);
    if (m_package.HasPart(relationsPart)) {
        const std::optional<QByteArray> rels = m_package.ReadPart(relationsPart, error);
        if (!rels || !TVXlsxParts::ParseRelations(*rels, relations, error))
            return Fail(tr("%1: %2").arg(relationsPart, error));
    }
    // Builds m_sheetParts in step with m_workbook.sheets, so index i names the same sheet in both;
    // the first relation with a matching id wins.
    for (const TVXlsxSheetEntry &sheet : m_workbook.sheets) {
        QString part;
        for (const TVXlsxRelation &relation : relations) {
            if (relation.id == sheet.relationId) {
                part = TVXlsxParts::ResolveTarget(workbookPart, relation.target);
                break;
            }
        }
        m_sheetParts.append(part);  // empty: the sheet cannot be found
    }

    const QString sharedStrings = targetOfType(relations, u"/sharedStrings");
    // Without a relation the usual name next to the workbook is tried, e.g. "xl/workbook.xml"
    // gives "xl/sharedStrings.xml".
    const QString sharedStringsPart = sharedStrings.isEmpty()
        ? TVXlsxParts::ResolveTarget(workbookPart, QStringLiteral("sharedStrings.xml"))
        : TVXlsxParts::ResolveTarget(workbookPart, sharedStrings);
    // A missing shared strings part is no error; only a present but unreadable one fails the open.
    if (m_package.HasPart(sharedStringsPart)) {
        const std::optional<QByteArray> xml = m_package.ReadPart(sharedStringsPart, error);
        if (!xml || !TVXlsxParts::ParseSharedStrings(*xml, m_sharedStrings, error))
            return Fail(tr("%1: %2").arg(sharedStringsPart, error));
    }
    const QString styles = targetOfType(relations, u"/styles");
    const QString stylesPart = styles.isEmpty() ? TVXlsxParts::ResolveTarget(workbookPart, QStringLiteral("styles.xml"))
                                                : TVXlsxParts::ResolveTarget(workbookPart, styles);
    // Styles are optional in the same way.
    if (m_package.HasPart(stylesPart)) {
        const std::optional<QByteArray> xml = m_package.ReadPart(stylesPart, error);
        if (!xml || !TVXlsxParts::ParseStyles(*xml, m_styles, error))
            return Fail(tr("%1: %2").arg(stylesPart, error));
    }
    return true;
}

QStringList TVXlsxReader::GetSheetNames() const
{
    QStringList names;
    for (const TVXlsxSheetEntry &sheet : m_workbook.sheets)
        names.append(sheet.name);
    return names;
}

std::optional<QByteArray> TVXlsxReader::SheetXml(int index)
{
    if (!m_package.IsOpen()) {
        Fail(tr("no workbook is open"));
        return std::nullopt;
    }
    // The message counts sheets from 1, so index 0 is reported as sheet 1.
    if (index < 0 || index >= m_workbook.sheets.size()) {
        Fail(tr("the workbook has no sheet %1").arg(index + 1));
        return std::nullopt;
    }
    const QString &name = m_workbook.sheets[index].name;
    // Load appended one entry per sheet, so this index is valid whenever the sheet index is.
    const QString &part = m_sheetParts[index];
    if (part.isEmpty()) {
        Fail(tr("sheet \"%1\" is not in the package").arg(name));
        return std::nullopt;
    }
    QString error;
    std::optional<QByteArray> xml = m_package.ReadPart(part, error);
    if (!xml)
        Fail(tr("sheet \"%1\": %2").arg(name, error));
    return xml;
}

bool TVXlsxReader::ReadSheet(int index, TVSpreadsheetSheet &sheet)
{
    // Reset first so every failure path leaves an empty sheet with no name.
    sheet = {};
    const std::optional<QByteArray> xml = SheetXml(index);
    if (!xml)
        return false;
    const QString &name = m_workbook.sheets[index].name;
    QString error;
    if (!TVXlsxParts::ParseSheet(*xml, m_sharedStrings, m_styles, m_workbook.date1904, sheet.rows, error)) {
        // ParseSheet may have filled some rows before failing; they are dropped so the caller
        // never gets a partial sheet.
        sheet.rows.clear();
        return Fail(tr("sheet \"%1\": %2").arg(name, error));
    }
    // The name is set only on success.
    sheet.name = name;
    m_errorText.clear();
    return true;
}

bool TVXlsxReader::ReadSheetRows(int index, const TVSheetRowSink &sink)
{
    const std::optional<QByteArray> xml = SheetXml(index);
    if (!xml)
        return false;
    QString error;
    // Rows handed to sink before a parse error stay delivered; the caller only learns of the
    // failure from the false result.
    if (!TVXlsxParts::ParseSheetRows(*xml, m_sharedStrings, m_styles, m_workbook.date1904, sink, error))
        return Fail(tr("sheet \"%1\": %2").arg(m_workbook.sheets[index].name, error));
    m_errorText.clear();
    return true;
}

bool TVXlsxReader::ReadSheet(const QString &name, TVSpreadsheetSheet &sheet)
{
    const QStringList names = GetSheetNames();
    // When no exact match exists, the first sheet in workbook order that differs only in case is
    // taken: asking for "data" in a workbook with "Data" and "DATA" reads "Data".
    qsizetype index = names.indexOf(name);
    if (index < 0) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
    }
    if (index < 0) {
        sheet = {};
        return Fail(tr("the workbook has no sheet \"%1\"").arg(name));
    }
    return ReadSheet(static_cast<int>(index), sheet);
}
