#pragma once

#include "desktop/main/form0.h"

#include <QLabel>
#include <QStringList>

#include <stdexcept>

// A data dialog for tests: records the order of its construction steps and
// ends its set-up as told.
enum class SetupOutcome { Ready, NotReady, Throws };

class ProbeDialog : public TForm0 {
    Q_OBJECT
public:
    explicit ProbeDialog(const Args &args, SetupOutcome outcome = SetupOutcome::Ready)
        : TForm0(args), m_outcome(outcome), m_label(new QLabel(QStringLiteral("probe"), this))
    {
        m_steps << QStringLiteral("constructor");
    }

    const QStringList &Steps() const { return m_steps; }
    // What SetupForm saw of the dialog's own members.
    bool SetupSawOwnMembers() const { return m_setupSawOwnMembers; }

protected:
    void SetupForm() override
    {
        m_steps << QStringLiteral("setup");
        m_setupSawOwnMembers = m_label != nullptr && m_label->text() == QLatin1String("probe");
        if (m_outcome == SetupOutcome::Throws)
            throw std::runtime_error("record not found");
        if (m_outcome == SetupOutcome::Ready)
            SetReady();
    }
    void AfterSetup() override { m_steps << QStringLiteral("after setup"); }

private:
    SetupOutcome m_outcome;
    QLabel *m_label;
    QStringList m_steps;
    bool m_setupSawOwnMembers = false;
};
