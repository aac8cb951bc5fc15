#pragma once

#include "desktop/main/form0.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QActionGroup;
class QWidget;
class TVCoreProp;

// Windows the main window opens that are not data dialogs.
enum class DesktopWindow {
    About,
    DeviceInfo,
    PortPicker,
};

// How the main window creates dialogs without knowing their classes: the
// dialogs library registers one factory per FormMode (and per DesktopWindow)
// at program start (RegisterDesktopDialogs, called by the program's entry),
// and the main window asks the registry. A command whose dialog has no
// factory is disabled (TVDialogGate).
//
// When the main window has to call a dialog beyond TForm0/QWidget, that
// interface is an abstract class in desktop/main which the dialog also
// derives from; the main window casts to it.
//
// Filled before the main window is built, read-only afterwards; main thread.
class TVDialogRegistry {
public:
    using FormFactory = std::function<std::unique_ptr<TForm0>(
        QWidget *owner, const QStringList &parameters, const QString &key, FormMode mode, TVCoreProp *context)>;
    using WindowFactory = std::function<std::unique_ptr<QWidget>(QWidget *owner, TVCoreProp *context)>;

    // A later registration for the same mode replaces the earlier one.
    void RegisterForm(FormMode mode, FormFactory factory);
    // Registers TForm0::Create<Dialog> for each of the modes.
    template <class Dialog>
    void RegisterForm(std::initializer_list<FormMode> modes)
    {
        for (FormMode mode : modes)
            RegisterForm(mode, [](QWidget *owner, const QStringList &parameters, const QString &key, FormMode m,
                                  TVCoreProp *context) -> std::unique_ptr<TForm0> {
                return TForm0::Create<Dialog>(owner, parameters, key, m, context);
            });
    }
    bool HasForm(FormMode mode) const;
    // The modes that have a factory, in ascending order.
    QList<FormMode> RegisteredForms() const;
    // The dialog for the mode, set up (ready or not); null when no factory is
    // registered for it.
    std::unique_ptr<TForm0> CreateForm(FormMode mode, QWidget *owner, const QStringList &parameters,
                                       const QString &key, TVCoreProp *context) const;

    void RegisterWindow(DesktopWindow kind, WindowFactory factory);
    bool HasWindow(DesktopWindow kind) const;
    std::unique_ptr<QWidget> CreateWindow(DesktopWindow kind, QWidget *owner, TVCoreProp *context) const;

private:
    QHash<int, FormFactory> m_forms;
    QHash<int, WindowFactory> m_windows;
};

// Keeps the actions of commands whose dialog is not registered disabled, for
// good: they join one disabled action group, and an action of a disabled
// group stays disabled whatever later enables it (the data controls coming
// back, a selection). An action can be in one group only, so a command
// that needs an exclusive group of its own is gated by its own code instead.
class TVDialogGate : public QObject {
    Q_OBJECT
public:
    TVDialogGate(const TVDialogRegistry &registry, QObject *parent);

    // True when the dialog exists and the action is left alone.
    bool Require(QAction *action, FormMode mode);
    bool Require(QAction *action, DesktopWindow kind);

private:
    bool Gate(QAction *action, bool available);

    const TVDialogRegistry &m_registry;
    QActionGroup *m_missing;
};
