/*
 * Turns the LoadState and ActiveState lines of systemctl show into ServiceState numbers, and those
 * numbers into the translated texts of the settings window's service check box; FromShowOutput
 * hands its two values to FromSystemd, and CheckBoxCaption builds on StateText.
 */
#include "desktop/dialogs/settings/service_state.h"

#include <QCoreApplication>
#include <QStringList>

namespace {
// Looks texts up in the TFormAppSettings context, so these strings share that form's translations.
QString tr(const char *text) { return QCoreApplication::translate("TFormAppSettings", text); }
} // namespace

int TVServiceStateText::FromSystemd(const QString &loadState, const QString &activeState)
{
    // No LoadState line read leaves the value empty, which counts as not installed just like
    // "not-found".
    if (loadState.isEmpty() || loadState == u"not-found")
        return ServiceNotFound;
    if (activeState == u"active" || activeState == u"reloading" || activeState == u"refreshing")
        return ServiceRunning;
    if (activeState == u"activating")
        return ServiceStartPending;
    if (activeState == u"deactivating")
        return ServiceStopPending;
    return ServiceStopped;
}

int TVServiceStateText::FromShowOutput(const QString &output)
{
    QString loadState;
    QString activeState;
    const QStringList lines = output.split(u'\n');
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // section(u'=', 1) keeps everything after the first '=', so "ActiveState=active" gives
        // "active"; a later line with the same key overwrites an earlier one.
        if (trimmed.startsWith(u"LoadState="))
            loadState = trimmed.section(u'=', 1);
        else if (trimmed.startsWith(u"ActiveState="))
            activeState = trimmed.section(u'=', 1);
    }
    return FromSystemd(loadState, activeState);
}

QString TVServiceStateText::StateText(int state)
{
    switch (state) {
    case ServiceStopped:
        return tr("Stopped");
    case ServiceStartPending:
    case ServiceContinuePending:
        return tr("Starting");
    case ServiceRunning:
        return tr("Started");
    case ServicePausePending:
        return tr("Pausing");
    case ServicePaused:
        return tr("Paused");
    // ServiceStopPending and ServiceNotFound get no text, so the caption then has no parenthesised
    // state.
    default:
        return QString();
    }
}

QString TVServiceStateText::CheckBoxCaption(int state)
{
    const QString text = StateText(state);
    return tr("Install Corvane as systemd service") + u' ' + (text.isEmpty() ? QString() : u'(' + text + u')');
}
