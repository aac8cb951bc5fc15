/*
 * Builds the status bar's translated texts: the connection panel with its dot animation, the
 * engine and link panel, and the hint that says why the window has no database. Every function is
 * static and keeps no state. The caller holds the panel's current text and passes it back, so Next
 * can return the following step. Each string is looked up through QCoreApplication::translate
 * under the TVStatusBarText context.
 */
#include "desktop/main/heartbeat/status_bar_text.h"

#include "store/db/db_claim.h"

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
    // While connected, the animation is dropped at once, whatever current holds.
    if (connected)
        return Connected();
    return Animate(current, waitingForService ? ConnectingToService() : ConnectingToDatabase());
}

QString TVStatusBarText::Animate(const QString &current, const QString &base)
{
    // A four-step cycle: base, base ".", base "..", base "...", then base again. Any other current
    // text, such as Connected or the other base, falls through to base "..." and so restarts the
    // cycle with base on the following tick.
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
    // Trimmed so padding in the node's text does not reach the panel; without a link state the
    // panel shows the engine alone.
    const QString engine = nodeText.trimmed();
    return link ? engine + QStringLiteral(" - ") + Link(*link, linkAddress) : engine;
}

QString TVStatusBarText::Link(LinkClientState state, const QString &address)
{
    const char *text = nullptr;
    // QT_TRANSLATE_NOOP only marks each literal for extraction; the translate call after the
    // switch does the lookup. Disconnected and any unlisted state share the "not connected" text.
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

QString TVStatusBarText::MaskedPassword(const QString &settingsFile)
{
    // The doubled backslash shows as a single one in the key path.
    return QCoreApplication::translate(
               "TVStatusBarText",
               "The SMS service's database has a password, which the service link does not pass on, so this window "
               "cannot open it. Set ClientConnectMode=1 and this window's own Client Services\\DBConnectionString "
               "(with the password) in %1, or in Settings: \"Override SMS Database Settings\".")
        .arg(settingsFile);
}

QString TVStatusBarText::EngineProblem(const QString &problem, const QString &settingsFile)
{
    // A problem that TVDBClaim::IsRefusal recognises gets the advice to follow the other engine
    // over its link; any other problem gets the advice to check the engine's own connection
    // string.
    if (TVDBClaim::IsRefusal(problem))
        return QCoreApplication::translate(
                   "TVStatusBarText",
                   "This window's gateway engine cannot use its database: %1. To work beside that engine, let this "
                   "window follow it over its service link: WindowsServiceMode=1 and that service's "
                   "Client Services\\SMSServerHost, SMSServerPort and ConnectPassword in %2 (in Settings: "
                   "\"Connect to Corvane systemd service\"); or stop that engine.")
            .arg(problem, settingsFile);
    // arg with two strings fills %1 and %2 in a single pass, so a percent sign inside problem is
    // not taken as a placeholder.
    return QCoreApplication::translate("TVStatusBarText",
                                       "This window's gateway engine cannot open its database: %1. Check "
                                       "Services\\DBConnectionString in %2 (in Settings: \"SMS Service\"); it tries "
                                       "again every 2 s.")
        .arg(problem, settingsFile);
}

QString TVStatusBarText::DatabaseProblem(const QString &error)
{
    return QCoreApplication::translate("TVStatusBarText", "The SMS Database cannot be opened: %1. It is tried again "
                                                          "every 2 s.")
        .arg(error);
}
