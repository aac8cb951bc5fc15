#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Start or stop order for one device, as a client sends it.
struct TVLinkDeviceCommand {
    QString deviceCode;
    int command = 0;  // RemoteControlCommand: 0 start, 1 stop

    bool operator==(const TVLinkDeviceCommand &) const = default;
};

// The messages of the service link, both directions. Every message is complete
// in itself; several may travel in one TCP segment or one message over many.
class TVLinkMessages {
public:
    // ---- server to client ----------------------------------------------------
    // <SERVER>NAME='2.5.8';DESC='QUELVO PC CORVANE';VERSION='2.5.8'</SERVER>
    static QByteArray Greeting(const QByteArray &versionText);
    // <SMSSTB><CONNECT>STATE=1</CONNECT></SMSSTB>
    static QByteArray PasswordWanted();
    // <SMSSTB><CONNECT>STATE=0</CONNECT></SMSSTB>
    static QByteArray LoggedIn();
    // <SMSSTB><CONNECT>STATE=2</CONNECT></SMSSTB>
    static QByteArray Refused();
    // {applicationname: "PC Corvane"}
    static QByteArray ApplicationProbeAnswer();

    // ---- client to server ----------------------------------------------------
    // <SMSSTA><CONNECT>PASSWORD='secret'</CONNECT></SMSSTA>
    static QByteArray Login(const QString &password);
    // <SMSSCA>DEVICECODE='GSM1';COMMAND=1</SMSSCA>
    static QByteArray DeviceCommand(const QString &deviceCode, int command);
    // <SMSSTA>SERVERSTATUS</SMSSTA>
    static QByteArray StatusRequest();
    // "password=" and the form-encoded password: what a web page or script
    // sends to learn which application listens on the port.
    static QByteArray ApplicationProbe(const QString &password);

    // What surrounds the password in a login, and what comes before it in an
    // application probe.
    static QByteArray LoginStart() { return QByteArrayLiteral("<SMSSTA><CONNECT>PASSWORD="); }
    static QByteArray LoginEnd() { return QByteArrayLiteral("</CONNECT></SMSSTA>"); }
    static QByteArray ApplicationProbeStart() { return QByteArrayLiteral("password="); }
    static QByteArray CommandBlockStart() { return QByteArrayLiteral("<SMSSCA>"); }
    static QByteArray CommandBlockEnd() { return QByteArrayLiteral("</SMSSCA>"); }

    // The device command inside one <SMSSCA> block (without the tags): the
    // first field's value is the device code, the second's the command; the
    // keys are not looked at. Empty when the code is empty or the command is
    // not a whole number.
    static std::optional<TVLinkDeviceCommand> ParseDeviceCommand(const QByteArray &blockContent);

    // Takes every complete <SMSSCA> block out of buffer and returns the
    // commands of the well-formed ones, in order; found tells whether any block
    // was complete. When one was, the buffer keeps only what may be the start
    // of the next block (a "<SMSSCA>" whose end has not arrived, or the first
    // bytes of one); otherwise the buffer is left alone.
    static QList<TVLinkDeviceCommand> TakeDeviceCommands(QByteArray &buffer, bool *found = nullptr);
};
