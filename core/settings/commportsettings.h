#pragma once

#include "core/base.h"
#include "core/settings/flowcontrol.h"

#include <QString>

#include <memory>

// One serial port: its device name, bit rate and flow control, and the extra
// AT commands the modem gets when it is initialised.
class TVCommPortSettings : public TVBase {
public:
    static constexpr int DefaultBaudRateIndex = 13; // 115200 bit/s
    static constexpr int DefaultCustomBaudRate = 115200;
    static constexpr int MinimumCustomBaudRate = 110;

    TVCommPortSettings();
    TVCommPortSettings(const TVCommPortSettings &) = delete;
    TVCommPortSettings &operator=(const TVCommPortSettings &) = delete;
    ~TVCommPortSettings() override;

    virtual void Assign(const TVCommPortSettings &other);

    // The rate in force: index 0 the custom rate, 1..15 the fixed table
    // (110 ... 256000), anything else 115200.
    int GetBaudRate() const;
    // The fixed rate of an index; 0 for the custom index 0, 115200 for an
    // index outside the table.
    static int BaudRateOfIndex(int index);

    TVFlowControl &GetFlowControl() { return *m_flowControl; }
    const TVFlowControl &GetFlowControl() const { return *m_flowControl; }

    // Device name such as /dev/ttyUSB0 (COM3 on the original platform).
    const QString &GetPortName() const { return m_portName; }
    void SetPortName(const QString &value) { m_portName = value; }
    int GetBaudRateIndex() const { return m_baudRateIndex; }
    void SetBaudRateIndex(int value) { m_baudRateIndex = value; }
    int GetCustomBaudRate() const { return m_customBaudRate; }
    // Anything below 110 bit/s is stored as 110.
    void SetCustomBaudRate(int value);
    // Further AT commands, one per line, lines separated by CR LF.
    const QString &GetExtraInitializationCommand() const { return m_extraInitializationCommand; }
    void SetExtraInitializationCommand(const QString &value) { m_extraInitializationCommand = value; }

private:
    std::unique_ptr<TVFlowControl> m_flowControl;
    QString m_portName;
    int m_baudRateIndex = DefaultBaudRateIndex;
    int m_customBaudRate = DefaultCustomBaudRate;
    QString m_extraInitializationCommand;
};
