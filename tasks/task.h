#pragma once

#include "core/base.h"

#include <QString>

// Base of every runnable part of a task (send an SMS, reply to received
// messages, run an SQL script) and of the runner. It carries the task's
// name, which goes into the subjects of the messages it creates.
class TVTask : public TVBase {
public:
    TVTask() = default;
    TVTask(const TVTask &) = delete;
    TVTask &operator=(const TVTask &) = delete;
    ~TVTask() override = default;

    const QString &GetName() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // Performs the action on the calling thread, with connections that it
    // opens and closes itself; failures are kept in the object, never thrown.
    virtual void Execute() = 0;

private:
    QString m_name;
};
