#pragma once

#include "core/event_codes.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <set>

// Reports work that fails again and again (a pass that throws every time, a
// query that fails at every step) the way PostgreSQL and systemd do: one log
// line per distinct cause, not one per attempt, and one more when the work
// goes through again. A cause is the failure's message, or a key the caller
// gives (a database's error code, where the wording of one error varies):
// the same cause is not logged twice until the work has cleared, while
// another one (the database refuses the statement for a new reason) is.
//
// One object per piece of work, used by one thread (the one doing the work);
// the lines go to whatever log that thread may post to.
class TVCauseLog {
public:
    // Where a line goes: its event code and message.
    using Post = std::function<void(EventCode code, const QString &message)>;

    // At most this many distinct causes are logged between two clears;
    // after them one line says that further ones are not.
    static constexpr std::size_t kMaxCauses = 16;

    explicit TVCauseLog(Post post);

    // The work failed: message is logged with code unless the same cause
    // (cause, or message when cause is empty) was logged since the work last
    // went through. True when it was logged.
    bool Fail(EventCode code, const QString &message, const QString &cause = QString());
    // The work went through. When a failure was logged since it last did,
    // message is logged once with the code of the last failure, followed by
    // how many attempts failed; true then. Nothing otherwise.
    bool Clear(const QString &message);

    // Whether the work failed since it last went through, and why (the
    // message of its last failure, logged or not).
    bool IsFailing() const { return m_failures > 0; }
    const QString &GetLastFailure() const { return m_lastFailure; }
    // Attempts that failed since the work last went through.
    int GetFailureCount() const { return m_failures; }

private:
    Post m_post;
    std::set<QString> m_logged;
    bool m_tooManyLogged = false;
    EventCode m_lastCode = 0;
    QString m_lastFailure;
    int m_failures = 0;
};
