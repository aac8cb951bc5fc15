/*
 * Maps form modes and window kinds to factories, and gates actions whose factory is missing.
 * Factories are stored by integer key; registering a key again replaces its factory. The gate adds
 * an action to a disabled action group when the registry lacks its dialog, which disables that
 * action.
 */
#include "desktop/main/dialog_registry.h"

#include <QAction>
#include <QActionGroup>

#include <algorithm>

void TVDialogRegistry::RegisterForm(FormMode mode, FormFactory factory)
{
    m_forms.insert(int(mode), std::move(factory));
}

bool TVDialogRegistry::HasForm(FormMode mode) const { return m_forms.contains(int(mode)); }

QList<FormMode> TVDialogRegistry::RegisteredForms() const
{
    QList<int> modes = m_forms.keys();
    // Keys are sorted so the modes come out in ascending numeric order.
    std::sort(modes.begin(), modes.end());
    QList<FormMode> result;
    for (int mode : modes)
        result.append(FormMode(mode));
    return result;
}

std::unique_ptr<TForm0> TVDialogRegistry::CreateForm(FormMode mode, QWidget *owner, const QStringList &parameters,
                                                     const QString &key, TVCoreProp *context) const
{
    const auto it = m_forms.constFind(int(mode));
    // An unregistered mode yields null rather than a dialog.
    if (it == m_forms.constEnd())
        return nullptr;
    return (*it)(owner, parameters, key, mode, context);
}

void TVDialogRegistry::RegisterWindow(DesktopWindow kind, WindowFactory factory)
{
    m_windows.insert(int(kind), std::move(factory));
}

bool TVDialogRegistry::HasWindow(DesktopWindow kind) const { return m_windows.contains(int(kind)); }

std::unique_ptr<QWidget> TVDialogRegistry::CreateWindow(DesktopWindow kind, QWidget *owner,
                                                        TVCoreProp *context) const
{
    const auto it = m_windows.constFind(int(kind));
    if (it == m_windows.constEnd())
        return nullptr;
    return (*it)(owner, context);
}

TVDialogGate::TVDialogGate(const TVDialogRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_missing(new QActionGroup(this))
{
    // No exclusion, so checkable actions in the group stay independent.
    m_missing->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    m_missing->setEnabled(false);
}

bool TVDialogGate::Require(QAction *action, FormMode mode) { return Gate(action, m_registry.HasForm(mode)); }

bool TVDialogGate::Require(QAction *action, DesktopWindow kind) { return Gate(action, m_registry.HasWindow(kind)); }

bool TVDialogGate::Gate(QAction *action, bool available)
{
    // A null action is reported as unavailable and nothing is added.
    if (!action)
        return false;
    if (!available)
        m_missing->addAction(action);
    return available;
}
