#include "desktop/main/heartbeat/status_bar_text.h"

#include <QCoreApplication>

QString TVStatusBarText::Connected()
{
    return QCoreApplication::translate("TVStatusBarText", "Connected to SMS Database");
}

QString TVStatusBarText::ConnectingToService()
{
    // The daemon is a system service here, not a Windows one.
    return QCoreApplication::translate("TVStatusBarText", "Connecting to Corvane system service");
}

QString TVStatusBarText::ConnectingToDatabase()
{
    return QCoreApplication::translate("TVStatusBarText", "Connecting to SMS Database");
}

QString TVStatusBarText::Next(const QString &current, bool connected, bool waitingForService)
{
    if (connected)
        return Connected();
    return Animate(current, waitingForService ? ConnectingToService() : ConnectingToDatabase());
}

QString TVStatusBarText::Animate(const QString &current, const QString &base)
{
    if (current == base + QStringLiteral("..."))
        return base;
    if (current == base)
        return base + QStringLiteral(".");
    if (current == base + QStringLiteral("."))
        return base + QStringLiteral("..");
    return base + QStringLiteral("...");
}
