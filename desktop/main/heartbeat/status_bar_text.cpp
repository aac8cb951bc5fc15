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

QString TVStatusBarText::Engine(const QString &nodeText, std::optional<LinkClientState> link,
                                const QString &linkAddress)
{
    const QString engine = nodeText.trimmed();
    return link ? engine + QStringLiteral(" - ") + Link(*link, linkAddress) : engine;
}

QString TVStatusBarText::Link(LinkClientState state, const QString &address)
{
    const char *text = nullptr;
    switch (state) {
    case lcLoggedIn:
        text = QT_TRANSLATE_NOOP("TVStatusBarText", "Link: logged in to %1");
        break;
    case lcConnecting:
        text = QT_TRANSLATE_NOOP("TVStatusBarText", "Link: connecting to %1");
        break;
    case lcPasswordWanted:
        text = QT_TRANSLATE_NOOP("TVStatusBarText", "Link: logging in to %1");
        break;
    case lcRefused:
        text = QT_TRANSLATE_NOOP("TVStatusBarText", "Link: %1 refused the password");
        break;
    case lcHostNotFound:
        text = QT_TRANSLATE_NOOP("TVStatusBarText", "Link: host of %1 not found");
        break;
    case lcConnectionRefused:
        text = QT_TRANSLATE_NOOP("TVStatusBarText", "Link: %1 refused the connection (is the daemon running?)");
        break;
    case lcDisconnected:
    default:
        text = QT_TRANSLATE_NOOP("TVStatusBarText", "Link: not connected to %1");
        break;
    }
    return QCoreApplication::translate("TVStatusBarText", text).arg(address);
}
