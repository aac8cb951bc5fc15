#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Switches the process's local time zone for one test and restores it.
// Qt's local-time conversions re-read TZ through tzset(), so date-times made
// inside the scope follow the zone given here.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone) : m_hadZone(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    bool m_hadZone;
    QByteArray m_old;
};
