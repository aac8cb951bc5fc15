/*
 * Keeps the eight Win32-style flow-control fields of a serial port, maps them to and from the
 * presets, and translates them into what QSerialPort can apply. SetFlowControlMode followed by
 * GetFlowControlMode returns the same preset for None, Hardware and Software; every other
 * combination reads as Custom. ToSerialLineSetup never changes the fields. It reports the options
 * it cannot apply in inertOptions.
 */
#include "core/settings/flowcontrol.h"

TVFlowControl::TVFlowControl()
{
    ClearAll();
    SetFlowControlMode(ModeHardware);
}

void TVFlowControl::ClearAll()
{
    m_controlDtr = DtrDisabled;
    m_controlRts = RtsDisabled;
    m_dsrSensitivity = false;
    m_outCtsFlow = false;
    m_outDsrFlow = false;
    m_txContinueOnXoff = false;
    m_xonXoffIn = false;
    m_xonXoffOut = false;
}

void TVFlowControl::Assign(const TVFlowControl &other)
{
    if (&other == this)
        return;
    m_controlDtr = other.m_controlDtr;
    m_controlRts = other.m_controlRts;
    m_dsrSensitivity = other.m_dsrSensitivity;
    m_outCtsFlow = other.m_outCtsFlow;
    m_outDsrFlow = other.m_outDsrFlow;
    m_txContinueOnXoff = other.m_txContinueOnXoff;
    m_xonXoffIn = other.m_xonXoffIn;
    m_xonXoffOut = other.m_xonXoffOut;
}

void TVFlowControl::SetFlowControlMode(int mode)
{
    // Custom has no fixed field values, so choosing it keeps whatever is already set.
    if (mode == ModeCustom)
        return;
    ClearAll();
    if (mode == ModeHardware) {
        m_controlRts = RtsHandshake;
        m_outCtsFlow = true;
    } else if (mode == ModeSoftware) {
        m_xonXoffIn = true;
        m_xonXoffOut = true;
    }
}

int TVFlowControl::GetFlowControlMode() const
{
    const bool noDsrOptions = !m_dsrSensitivity && !m_outDsrFlow && !m_txContinueOnXoff;
    // A DTR or RTS value of 0 means DtrDisabled or RtsDisabled.
    if (m_controlDtr == 0 && m_controlRts == 0 && noDsrOptions && !m_outCtsFlow && !m_xonXoffIn && !m_xonXoffOut)
        return ModeNone;
    // Example: the constructor's state (RTS handshake and CTS output flow, everything else clear)
    // matches here and reads as Hardware.
    if (m_controlDtr == 0 && m_controlRts == RtsHandshake && m_outCtsFlow && noDsrOptions && !m_xonXoffIn
        && !m_xonXoffOut)
        return ModeHardware;
    if (m_controlDtr == 0 && m_controlRts == 0 && !m_outCtsFlow && noDsrOptions && m_xonXoffIn && m_xonXoffOut)
        return ModeSoftware;
    // Any extra option gives Custom. Examples are Hardware plus DsrSensitivity, or DTR enabled
    // with no other option set.
    return ModeCustom;
}

TVSerialLineSetup TVFlowControl::ToSerialLineSetup() const
{
    TVSerialLineSetup setup;
    // termios offers RTS/CTS (CRTSCTS) as one switch for both directions and
    // XON/XOFF likewise (IXON|IXOFF); either half stored asks for the pair.
    const bool hardware = m_outCtsFlow || m_controlRts == RtsHandshake;
    const bool software = m_xonXoffIn || m_xonXoffOut;
    // When both kinds are asked for, hardware flow wins and the XON/XOFF fields are reported as
    // inert.
    if (hardware) {
        setup.flow = TVSerialFlow::Hardware;
        if (software)
            setup.inertOptions << QStringLiteral("XonXoff (hardware flow control chosen)");
    } else if (software) {
        setup.flow = TVSerialFlow::Software;
    }
    // Example: with only XonXoffOut set, the line gets Software flow in both directions and the
    // one-sided setting is noted.
    if (software && !hardware && m_xonXoffIn != m_xonXoffOut)
        setup.inertOptions << QStringLiteral("XonXoff in one direction only (both are used)");
    // Example: CTS output flow with RTS set to Enabled rather than Handshake still gives Hardware
    // flow, and the one-sided setting is noted.
    if (hardware && m_outCtsFlow != (m_controlRts == RtsHandshake))
        setup.inertOptions << QStringLiteral("RTS/CTS in one direction only (both are used)");

    switch (m_controlDtr) {
    case DtrDisabled:
        setup.dataTerminalReady = false;
        break;
    case DtrEnabled:
        setup.dataTerminalReady = true;
        break;
    // This covers DtrHandshake and any value outside the enum.
    default:
        // DTR/DSR handshake has no termios switch; keeping DTR raised is what
        // the modem sees while the handshake allows traffic.
        setup.dataTerminalReady = true;
        setup.inertOptions << QStringLiteral("ControlDtr handshake");
        break;
    }

    // Under hardware flow, requestToSend stays unset whatever the RTS field holds.
    if (!hardware) {
        switch (m_controlRts) {
        case RtsDisabled:
            setup.requestToSend = false;
            break;
        case RtsEnabled:
            setup.requestToSend = true;
            break;
        // RtsHandshake always makes hardware true, so here this branch covers RtsToggle and any
        // out-of-range value; requestToSend stays unset.
        default:
            // Toggle (RTS raised while sending, for RS-485 adapters) is left
            // to the driver.
            setup.inertOptions << QStringLiteral("ControlRts toggle");
            break;
        }
    }

    // These three are never applied to the line; they are only listed.
    if (m_dsrSensitivity)
        setup.inertOptions << QStringLiteral("DsrSensitivity");
    if (m_outDsrFlow)
        setup.inertOptions << QStringLiteral("OutDsrFlow");
    if (m_txContinueOnXoff)
        setup.inertOptions << QStringLiteral("TxContinueOnXoff");
    return setup;
}
