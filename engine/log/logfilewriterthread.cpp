#include "engine/log/logfilewriterthread.h"

#include "core/mailbox/logfile.h"
#include "core/mailbox/serverlog.h"
#include "core/pin_timer.h"
#include "engine/log/logsecrets.h"

namespace {

void MaskSecrets(TVItemList_GSMObject &events)
{
    for (int i = 0; i < events.GetCount(); ++i) {
        auto *log = dynamic_cast<TVGSMServerLog *>(events.GetItem(i));
        if (!log)
            continue;
        const QString masked = TVLogSecrets::Masked(log->GetMessage());
        if (masked == log->GetMessage())
            continue;
        // SetEvent stamps anew; the line must keep the event's own time.
        const QDateTime stamp = log->GetTimeStamp();
        log->SetEvent(log->GetSource(), log->GetCode(), masked, log->GetPortName());
        log->SetTimeStamp(stamp);
    }
}

} // namespace

TVLogFileWriterThread::TVLogFileWriterThread(const QString &logFileName, const Options &options)
    : m_logFileName(logFileName), m_options(options)
{
    Start();
}

TVLogFileWriterThread::~TVLogFileWriterThread()
{
    Terminate();
    WaitFor();
}

void TVLogFileWriterThread::AddLogObjects(TVItemList_GSMObject &events)
{
    MaskSecrets(events);
    if (m_options.echo) {
        for (int i = 0; i < events.GetCount(); ++i) {
            const auto *log = dynamic_cast<const TVGSMServerLog *>(events.GetItem(i));
            if (log && log->GetKind() == gokLogEvent)
                m_options.echo(TVLogFile::FormatLine(*log));
        }
    }
    m_queue.AddLogObjects(events);
}

void TVLogFileWriterThread::AddLogObject(std::unique_ptr<TVGSMObject> event)
{
    if (!event)
        return;
    TVItemList_GSMObject one;
    one.Add(std::move(event));
    AddLogObjects(one);
}

void TVLogFileWriterThread::Execute()
{
    TVPinTimer lastWrite(*m_options.clock);
    while (!IsTerminated()) {
        if (lastWrite.IsTimeout(m_options.writeAfterSeconds)) {
            // The period runs from the moment the batch is due: a write that
            // hangs on a slow disk does not push the next batch back by as
            // much again.
            lastWrite.Start();
            WriteBatch();
        }
        Sleep(m_options.checkPeriod);
    }
    // The owner's last events (stopping, stopped) were queued just before it
    // asked us to stop.
    WriteBatch();
}

void TVLogFileWriterThread::WriteBatch()
{
    // Nothing queued says nothing about the file.
    if (m_queue.GetCount() == 0)
        return;
    QString error;
    if (m_queue.WriteTo(m_logFileName, &error)) {
        if (m_fileState != FileState::Taking && m_options.writeResumed)
            m_options.writeResumed();
        m_fileState = FileState::Taking;
        return;
    }
    // A full disk refuses every batch: one report, not one per 11 s.
    if (m_fileState != FileState::Refusing && m_options.writeFailed)
        m_options.writeFailed(error);
    m_fileState = FileState::Refusing;
}
