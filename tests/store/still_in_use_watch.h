#pragma once

// Counts QtSql's complaint about a connection removed while a query or model
// still uses it ("... is still in use, all queries will cease to work"): the
// query left behind calls into a freed driver the next time it is cleared.
// Every other message goes on to the handler installed before. One watch at
// a time; QtSql may complain on any thread.

#include <QString>
#include <QtGlobal>

#include <atomic>

class StillInUseWatch {
public:
    StillInUseWatch()
    {
        s_seen = 0;
        s_previous = qInstallMessageHandler(&Handler);
    }
    ~StillInUseWatch() { qInstallMessageHandler(s_previous); }
    StillInUseWatch(const StillInUseWatch &) = delete;
    StillInUseWatch &operator=(const StillInUseWatch &) = delete;

    int Seen() const { return s_seen.load(); }

private:
    static void Handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QStringLiteral("is still in use")))
            ++s_seen;
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline std::atomic<int> s_seen{0};
    static inline QtMessageHandler s_previous = nullptr;
};
