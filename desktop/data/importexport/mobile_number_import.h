#pragma once

#include "desktop/data/progress/progress_job.h"

#include <QString>
#include <QStringList>

class TGOfflineADODataSet_PhoneNumber;

// Fills the message window's import list with the mobile numbers of a text
// file, one number a line, as a progress job. The window asks for the file
// (FileFilter) before the job starts, detaches its grid from the list while
// the job runs and attaches it again afterwards.
//
// Only a file whose extension is exactly "txt" is read; lines that are no
// phone number after cleaning are passed over; numbers already in the list
// are added again (the list's own check still refuses what is no number).
// Stop keeps the rows added so far.
class TVImportMobileNumber final : public TVBaseProgress {
public:
    TVImportMobileNumber();

    // "Text File (*.txt)|*.txt"
    static QString FileFilter();

    void SetTarget(TGOfflineADODataSet_PhoneNumber *target) { m_target = target; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // The numbers that were added.
    int GetAddedCount() const { return m_added; }

    void Run() override;

    // The lines of a file the job reads: empty for another extension or a
    // file that cannot be read. Line ends "\n" and "\r\n"; UTF-8.
    static QStringList ReadLines(const QString &fileName);

private:
    TGOfflineADODataSet_PhoneNumber *m_target = nullptr;
    QString m_fileName;
    int m_added = 0;
};
