#pragma once

#include "desktop/dialogs/devices/formcombobox.h"
#include "desktop/main/form0.h"
#include "desktop/main/window_interfaces.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TVPortComboBox;
class TVSMSServiceSettings;

// Adds a GSM device (FormMode::AddDevice) or edits one (FormMode::EditDevice,
// key: its device code): port and serial settings, extra initialization
// commands, receive and send switches, storage override and signature, kept
// as one row of SMSSERVICE. Its port box opens the port and modem picker.
//
// Saving checks the code against the device table, then replaces the row in
// one transaction; a refusal or a failure is shown and the dialog stays
// open with the user's edits. Every flow-control option stays editable and
// is stored, also those a POSIX serial port cannot apply.
class TFormGSMDeviceSettings : public TForm0, public TVDeviceSettingsForm {
    Q_OBJECT
public:
    explicit TFormGSMDeviceSettings(const Args &args, const TVPortPickerOptions &pickerOptions = {});
    ~TFormGSMDeviceSettings() override;

    void SetConfiguredDevices(const TVItemList_SMSServiceStatus &devices) override;
    void SetFoundDevices(const TVItemList_SMSServiceStatus &devices) override;
    bool IsSearchDone() const override;
    void GetFoundDevices(TVItemList_SMSServiceStatus &devices) const override;

    TFormComboBox &GetPicker() { return *m_picker; }

    // The baud-rate box's items; the item number is the stored index.
    static QStringList BaudRateItems();

    void done(int result) override;

protected:
    void SetupForm() override;

private:
    void SetupUi();
    void SettingsToControls(const TVSMSServiceSettings &settings);
    void ControlsToSettings(TVSMSServiceSettings &settings) const;
    void PortSettingsToControls(const TVSMSServiceSettings &settings);
    void FlowControlToControls(const TVFlowControl &flow);
    void ControlsToFlowControl(TVFlowControl &flow) const;
    void PresetChosen(int preset);
    void FlowControlEdited();
    void BaudRateChosen(int index);
    void OpenPicker();
    void SearchClicked();
    void PickerClosed();
    void SignatureChanged();
    void SaveClicked();
    bool Save();

    std::unique_ptr<TFormComboBox> m_picker;

    QLineEdit *m_deviceCode;
    QTabWidget *m_pages;
    TVPortComboBox *m_port;
    QPushButton *m_search;
    QCheckBox *m_autoConnect;
    QComboBox *m_baudRate;
    QLineEdit *m_customBaudRate;
    QComboBox *m_preset;
    QComboBox *m_rts;
    QComboBox *m_dtr;
    QCheckBox *m_outCtsFlow;
    QCheckBox *m_outDsrFlow;
    QCheckBox *m_dsrSensitivity;
    QCheckBox *m_txContinueOnXoff;
    QCheckBox *m_xonXoffOut;
    QCheckBox *m_xonXoffIn;
    QPlainTextEdit *m_extraInit;
    QCheckBox *m_loadInbox;
    QCheckBox *m_storeInbox;
    QCheckBox *m_usePredefMemory;
    QLineEdit *m_predefMemory;
    QCheckBox *m_enableSend;
    QPlainTextEdit *m_signature;
    QPushButton *m_clearSignature;
    QLineEdit *m_rowId;
    QPushButton *m_save;
    int m_autoConnectMode = 1;
    bool m_updatingFlow = false;
};
