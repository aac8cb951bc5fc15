/*
 * A progress job that reads a text file's lines, turns them into contacts with NumbersToContacts
 * and adds each contact to the target list. It counts the adds and moves the step percent as it
 * goes. SetTarget and SetFileName must be called before Run; without either of them, Run only
 * marks the job finished. ReadLines is static, so a file can be read apart from the job.
 */
#include "desktop/data/importexport/mobile_number_import.h"

#include "core/open_database_files.h"
#include "core/util.h"
#include "desktop/data/grid/offlinedataset_phonenumber.h"
#include "desktop/data/progress/progress_status.h"

#include <QCoreApplication>
#include <QFile>

TVImportMobileNumber::TVImportMobileNumber()
{
    GetStatus().SetTitle(QCoreApplication::translate("TVImportMobileNumber", "Importing Mobile Number"));
}

QString TVImportMobileNumber::FileFilter() { return QStringLiteral("Text File (*.txt)|*.txt"); }

QStringList TVImportMobileNumber::ReadLines(const QString &fileName)
{
    // The extension as written: a file named in capitals is not taken.
    if (TVUtil::GetFileExtension(fileName, 255) != QLatin1String("txt"))
        return {};
    // A file for which Refusal gives a reason is not read; the job then adds nothing.
    if (!TVOpenDatabaseFiles::Refusal(fileName).isEmpty())
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The whole file is read at once and split on "\n"; the "\r" of a "\r\n" end is chopped from
    // each line afterwards.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A file that ends in a line end gives one empty last piece, and that piece is dropped; empty
    // lines inside the file stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TVImportMobileNumber::Run()
{
    TVProgressStatus &status = GetStatus();
    if (m_target && !m_fileName.isEmpty()) {
        try {
            TVItemList contacts;
            TGOfflineADODataSet_PhoneNumber::NumbersToContacts(ReadLines(m_fileName), contacts);
            const int count = contacts.GetCount();
            for (int i = 0; i < count; ++i) {
                if (m_target->AddItem(*contacts.GetItem(i), false))
                    ++m_added;
                // The percent is set before the step is counted as done: with 4 contacts it goes
                // 0, 25, 50, 75, and then 100 after the loop. Inside the loop count is above 0, so
                // the division never divides by zero.
                status.SetStepPercent(i * 100 / count);
                if (status.GetStopRequested())
                    break;
            }
            // 100 is also set after a stop or for a file with no numbers.
            status.SetStepPercent(100);
        } catch (const std::exception &) {
            // What was added before stays; the list is the user's to check.
        }
    }
    status.SetFinished();
}
