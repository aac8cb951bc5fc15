#pragma once

#include "core/base.h"

#include <QStringList>

#include <optional>

// How a serial line can actually be set up through QSerialPort. The numbers
// of TVSerialFlow equal those of QSerialPort::FlowControl, so the engine
// casts: static_cast<QSerialPort::FlowControl>(setup.flow).
enum class TVSerialFlow { None = 0, Hardware = 1, Software = 2 };

struct TVSerialLineSetup {
    TVSerialFlow flow = TVSerialFlow::None;
    // Level to set after opening; nullopt leaves the line to the driver
    // (RTS under hardware flow control belongs to the driver, and QSerialPort
    // refuses to set it by hand then).
    std::optional<bool> dataTerminalReady;
    std::optional<bool> requestToSend;
    // Names of the stored options that a POSIX serial port cannot honour
    // and that therefore have no effect; for a log line at port open.
    QStringList inertOptions;
};

// Flow control of one serial port as the device table stores it: the
// Win32 DCB-style options (DTR and RTS control, CTS and DSR output flow, DSR
// sensitivity, XON/XOFF each way). Every option is kept and stored; the
// ones a POSIX tty supports are applied (see ToSerialLineSetup).
class TVFlowControl : public TVBase {
public:
    enum DtrControl { DtrDisabled = 0, DtrEnabled = 1, DtrHandshake = 2 };
    enum RtsControl { RtsDisabled = 0, RtsEnabled = 1, RtsHandshake = 2, RtsToggle = 3 };
    // Presets offered as "None", "Hardware", "Software", "Custom".
    enum Mode { ModeNone = 0, ModeHardware = 1, ModeSoftware = 2, ModeCustom = 3 };

    // All clear, then the hardware preset.
    TVFlowControl();

    virtual void Assign(const TVFlowControl &other);

    // Custom keeps every field; any other value clears all eight, then
    // Hardware sets RTS handshake with CTS output flow and Software both
    // XON/XOFF directions. Unknown values leave everything clear.
    void SetFlowControlMode(int mode);
    // The preset the fields match exactly, Custom when none.
    int GetFlowControlMode() const;

    // What QSerialPort can do with these fields.
    TVSerialLineSetup ToSerialLineSetup() const;

    int GetControlDtr() const { return m_controlDtr; }
    void SetControlDtr(int value) { m_controlDtr = value; }
    int GetControlRts() const { return m_controlRts; }
    void SetControlRts(int value) { m_controlRts = value; }
    bool GetDsrSensitivity() const { return m_dsrSensitivity; }
    void SetDsrSensitivity(bool value) { m_dsrSensitivity = value; }
    bool GetOutCtsFlow() const { return m_outCtsFlow; }
    void SetOutCtsFlow(bool value) { m_outCtsFlow = value; }
    bool GetOutDsrFlow() const { return m_outDsrFlow; }
    void SetOutDsrFlow(bool value) { m_outDsrFlow = value; }
    bool GetTxContinueOnXoff() const { return m_txContinueOnXoff; }
    void SetTxContinueOnXoff(bool value) { m_txContinueOnXoff = value; }
    bool GetXonXoffIn() const { return m_xonXoffIn; }
    void SetXonXoffIn(bool value) { m_xonXoffIn = value; }
    bool GetXonXoffOut() const { return m_xonXoffOut; }
    void SetXonXoffOut(bool value) { m_xonXoffOut = value; }

private:
    void ClearAll();

    int m_controlDtr = DtrDisabled;
    int m_controlRts = RtsDisabled;
    bool m_dsrSensitivity = false;
    bool m_outCtsFlow = false;
    bool m_outDsrFlow = false;
    bool m_txContinueOnXoff = false;
    bool m_xonXoffIn = false;
    bool m_xonXoffOut = false;
};
