#pragma once

#include "desktop/main/export/sms_export_row.h"

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Writes found messages into a new .xlsx workbook with one sheet "SMS": the
// header row, the column widths and formats the program's export has always
// had (dates as date cells shown "m/d/yy h:mm", subject and mobile number
// as text), then one row per message.
//
// The workbook goes to a temporary file beside the chosen one and is renamed
// over it only once it is complete, so a failed or stopped export leaves an
// existing file as it was and never a half-written one.
class TVSMSXlsxWriter {
public:
    TVSMSXlsxWriter();
    TVSMSXlsxWriter(const TVSMSXlsxWriter &) = delete;
    TVSMSXlsxWriter &operator=(const TVSMSXlsxWriter &) = delete;
    // Abandons an unfinished workbook.
    ~TVSMSXlsxWriter();

    bool Begin(const QString &fileName, QString &error);
    bool AddRow(const TVSMSExportRow &row, QString &error);
    // Completes the workbook and puts it in place of the chosen file.
    bool Finish(QString &error);
    // Drops the unfinished workbook and its temporary file.
    void Abandon();

    int GetRowCount() const { return m_rows; }
    // The temporary file while the workbook is being written.
    const QString &GetTemporaryPath() const { return m_temporaryPath; }

private:
    bool WriteHeader(QString &error);

    QString m_fileName;
    QString m_temporaryPath;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_dateFormat = nullptr;
    lxw_format *m_textFormat = nullptr;
    int m_rows = 0;  // data rows written
};
