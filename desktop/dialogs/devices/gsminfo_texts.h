#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class TVSMSServiceStatus;

// What the device information window shows of one status, free of widgets.
struct TVGSMInfoTexts {
    // The rows below "COM Port :", in the window's order.
    enum Row {
        DeviceName,
        Manufacturer,
        IMEI,
        IMSI,
        ServiceCentre,
        SendPDUMode,
        LoadPDUMode,
        DeliveryReport,
        MemoryList,
        RowCount
    };

    QString port;
    // nullopt: leave the row as it is (a capability value outside 0..2).
    std::array<std::optional<QString>, RowCount> rows;

    // A started device shows its values; any other shows "Unknown" in every
    // row but the port.
    static TVGSMInfoTexts From(const TVSMSServiceStatus &status);
    // 0 "Unknown", 1 "Supported", 2 "Not supported", else nullopt.
    static std::optional<QString> CapabilityText(int capability);
    // The labels of the window, port first.
    static QStringList Labels();
};
