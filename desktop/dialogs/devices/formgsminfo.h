#pragma once

#include "desktop/main/window_interfaces.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;

// The read-only information window of one GSM device: port, model, maker,
// IMEI, IMSI, service centre, PDU and delivery-report support and the SMS
// storages, as the device's status snapshots carry them. The main window
// keeps one, shows it for the selected device and hands it every snapshot
// of that device, so it follows the device live. Never modal.
class TFormGSMInfo : public QWidget, public TVDeviceInfoWindow {
    Q_OBJECT
public:
    // owner: the window it is centred over (not its parent: it is a window
    // of its own that does not end the program).
    TFormGSMInfo(QWidget *owner, const TVProgramSettings_Vantrel20 *settings);

    void ShowForDevice(const QString &deviceCode) override;
    QString GetDeviceCode() const override { return m_deviceCode; }
    void SetDeviceStatus(const TVSMSServiceStatus &status) override;

    // The edits, in the window's order (port first); for tests.
    const QList<QLineEdit *> &GetEdits() const { return m_edits; }

private:
    QPointer<QWidget> m_owner;
    const TVProgramSettings_Vantrel20 *m_settings;
    QString m_deviceCode;
    QList<QLineEdit *> m_edits;
};
