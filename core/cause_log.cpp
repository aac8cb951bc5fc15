/*
 * Fail always counts the attempt and keeps its message, then posts only for a key not yet in
 * m_logged. Clear posts one recovery line when anything was logged. For example, three Fail calls
 * with one cause post a single line, and the next Clear posts its message with "(after 3 failed
 * attempts)".
 */
#include "core/cause_log.h"

#include <utility>

TVCauseLog::TVCauseLog(Post post) : m_post(std::move(post)) {}

bool TVCauseLog::Fail(EventCode code, const QString &message, const QString &cause)
{
    ++m_failures;
    m_lastFailure = message;
    const QString &key = cause.isEmpty() ? message : cause;
    if (m_logged.count(key))
        return false;
    if (m_logged.size() >= kMaxCauses) {
        // A cause that changes with every attempt (a counter or a time in
        // its text) would otherwise fill the log at the attempts' pace.
        if (m_tooManyLogged)
            return false;
        // The overflow line's key is never stored; m_tooManyLogged alone silences later causes
        // until Clear resets it.
        m_tooManyLogged = true;
        m_lastCode = code;
        if (m_post)
            m_post(code, QStringLiteral("%1 (and more causes: further failures are not logged until it works again)")
                             .arg(message));
        return true;
    }
    m_logged.insert(key);
    m_lastCode = code;
    if (m_post)
        m_post(code, message);
    return true;
}

bool TVCauseLog::Clear(const QString &message)
{
    const int failures = std::exchange(m_failures, 0);
    m_lastFailure.clear();
    if (m_logged.empty())
        return false;
    m_logged.clear();
    m_tooManyLogged = false;
    if (m_post)
        m_post(m_lastCode, QStringLiteral("%1 (after %2 failed attempt%3)")
                               .arg(message)
                               .arg(failures)
                               .arg(failures == 1 ? QString() : QStringLiteral("s")));
    return true;
}
