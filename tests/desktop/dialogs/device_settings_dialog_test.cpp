// The device settings window on a real database: proposing a code, the
// checks before saving, saving in one transaction, flow-control presets, and
// adding a device through the picker's search over a simulated modem.

#include "core/qt_printers.h"
#include "desktop/dialogs/common/background_call.h"
#include "desktop/dialogs/devices/formgsmdevicesettings.h"
#include "desktop/dialogs/devices/port_combobox.h"
#include "desktop/data/grid/model_fields.h"

#include "dialog_database_fixture.h"
#include "modem_search_fixture.h"
#include "event_wait.h"
#include "store/refusing_trigger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// A fixture over DialogDatabaseTest, run for each database that the suite macro instantiates;
// IsPostgreSQL tells which one is in use.
class DeviceSettingsDialogTest : public DialogDatabaseTest {
protected:
    // Waits for every background call, such as search probes, to end before the database is torn
    // down. The extra processEvents delivers any results they queued.
    void TearDown() override
    {
        EXPECT_TRUE(ProcessEventsUntil([] { return TVBackgroundCalls::Running() == 0; }));
        QCoreApplication::processEvents();
        DialogDatabaseTest::TearDown();
    }

    // Creates the dialog on the fixture's context and picker options, and shows it only when it is
    // ready. A refused open is still returned, so that IsReady can be checked.
    std::unique_ptr<TFormGSMDeviceSettings> Open(FormMode mode, const QString &key,
                                                 const TVPortPickerOptions &picker = NoPorts())
    {
        auto dialog = TForm0::Create<TFormGSMDeviceSettings>(nullptr, {}, key, mode, &m_context, picker);
        if (dialog->IsReady())
            dialog->show();
        return dialog;
    }

    // An empty system port list, so the picker lists no real serial ports.
    static TVPortPickerOptions NoPorts()
    {
        TVPortPickerOptions options;
        options.systemPorts = [] { return QStringList(); };
        return options;
    }

    // Clears the code edit and types the new code, so the dialog's change handlers run as they do
    // for a user.
    static void SetCode(TFormGSMDeviceSettings &dialog, const QString &code)
    {
        QLineEdit *edit = Find<QLineEdit>(dialog, "EditSMSServiceSettings_DeviceCode");
        edit->clear();
        QTest::keyClicks(edit, code);
    }

    // Clicks Save, expecting an error box; returns its text.
    QString SaveRefused(TFormGSMDeviceSettings &dialog)
    {
        // Queues Ok for the next message box so that it doesn't block, then returns the text of
        // the last box recorded. It returns an empty string when no box appeared.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        Click(dialog, "ButtonSave");
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        const QList<MessageBox::Call> calls = MessageBox::calls();
        if (calls.isEmpty())
            return QString();
        EXPECT_EQ(calls.last().icon, QMessageBox::Critical);
        EXPECT_EQ(calls.last().caption, "Device Settings Error");
        return calls.last().text;
    }

    QString Column(const QString &code, const QString &column)
    {
        return Scalar("SELECT " + column + " FROM SMSSERVICE WHERE DEVICECODE=?", {code}).toString();
    }
};

// With GSMDEVICE1 and GSMDEVICE3 stored, the proposal is 2. The new device's row id is filled in
// but hidden.
TEST_P(DeviceSettingsDialogTest, AddingProposesTheFirstFreeCodeWithHardwareFlowControl)
{
    AddDevice("GSMDEVICE1", "/dev/ttyUSB0", "{R1}");
    AddDevice("GSMDEVICE3", "/dev/ttyUSB1", "{R3}");
    auto dialog = Open(FormMode::AddDevice, "0");
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_EQ(dialog->windowTitle(), "GSM Device Settings");
    EXPECT_EQ(Find<QLineEdit>(*dialog, "EditSMSServiceSettings_DeviceCode")->text(), "GSMDEVICE2");
    EXPECT_EQ(Find<QComboBox>(*dialog, "ComboBoxFlowControlPreset")->currentText(), "Hardware");
    EXPECT_EQ(Find<QComboBox>(*dialog, "ComboBoxSMSServiceSettings_BaudRate")->currentText(), "115200 ");
    EXPECT_FALSE(Find<QLineEdit>(*dialog, "EditSMSServiceSettings_GUID")->text().isEmpty());
    EXPECT_FALSE(Find<QLineEdit>(*dialog, "EditSMSServiceSettings_GUID")->isVisible());
}

// Editing loads the row: the port, a stored rate of 9600 as a custom rate, and the row id. An
// unknown code or a missing connection makes the dialog not ready. Adding still opens without a
// connection but proposes no code.
TEST_P(DeviceSettingsDialogTest, EditingNeedsTheRowAndTheConnection)
{
    AddDevice("GSM1", "/dev/ttyUSB3", "{R1}", 9600);
    auto dialog = Open(FormMode::EditDevice, "GSM1");
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_EQ(Find<TVPortComboBox>(*dialog, "ComboBoxSMSServiceSettings_COMPort")->currentText(), "/dev/ttyUSB3");
    EXPECT_EQ(Find<QComboBox>(*dialog, "ComboBoxSMSServiceSettings_BaudRate")->currentIndex(), 0)
        << "a stored rate is the custom rate";
    EXPECT_EQ(Find<QLineEdit>(*dialog, "EditSMSServiceSettings_CustomBaudRate")->text(), "9600");
    EXPECT_EQ(Find<QLineEdit>(*dialog, "EditSMSServiceSettings_GUID")->text(), "{R1}");

    EXPECT_FALSE(Open(FormMode::EditDevice, "NOPE")->IsReady());
    m_context.SetConnection(nullptr);
    EXPECT_FALSE(Open(FormMode::EditDevice, "GSM1")->IsReady()) << "no connection, no dialog";
    auto add = Open(FormMode::AddDevice, "0");
    EXPECT_TRUE(add->IsReady());
    EXPECT_EQ(Find<QLineEdit>(*add, "EditSMSServiceSettings_DeviceCode")->text(), "");
}

TEST_P(DeviceSettingsDialogTest, ARefusedCodeIsExplainedAndNothingIsStored)
{
    AddDevice("GSM1", "/dev/ttyUSB0", "{R1}");
    auto dialog = Open(FormMode::AddDevice, "0");
    ASSERT_TRUE(dialog->IsReady());
    // A valid port, so only the code check can fail in the saves below.
    Find<TVPortComboBox>(*dialog, "ComboBoxSMSServiceSettings_COMPort")->setEditText("/dev/ttyUSB1");

    SetCode(*dialog, "");
    EXPECT_EQ(SaveRefused(*dialog), "[1] Device Code Is Null. Please specify 'Device Code'\n\n");
    SetCode(*dialog, "GSM1");
    EXPECT_EQ(SaveRefused(*dialog), "[1] There's already Device Code named 'GSM1' , please Specify another name\n\n");
    SetCode(*dialog, "my modem");
    EXPECT_TRUE(SaveRefused(*dialog).startsWith("[1] Device Code name 'my modem' containt some invalid character."));
    // Every refused save stored nothing, so only the first device is in the table.
    EXPECT_EQ(Count("SMSSERVICE"), 1);
}

// A device without a port would only fail to open "/dev/" every few
// seconds: the dialog refuses it as it refuses a bad code.
TEST_P(DeviceSettingsDialogTest, ADeviceWithoutAPortIsRefused)
{
    AddDevice("GSM1", "/dev/ttyUSB0", "{R1}");
    auto dialog = Open(FormMode::EditDevice, "GSM1");
    ASSERT_TRUE(dialog->IsReady());
    auto *port = Find<TVPortComboBox>(*dialog, "ComboBoxSMSServiceSettings_COMPort");
    // An empty port and a port of blanks are each refused, and the stored port is untouched.
    for (const char *typed : {"", "   "}) {
        SCOPED_TRACE(std::string("port \"") + typed + "\"");
        port->setEditText(QString::fromLatin1(typed));
        EXPECT_EQ(SaveRefused(*dialog), "[1] COM Port Is Null. Please specify 'COM Port'\n\n");
        EXPECT_EQ(Column("GSM1", "PORTNAME"), "/dev/ttyUSB0") << "the stored port stays";
    }
    // The port is still blank from the loop, so a bad code gives two problems. The port problem is
    // numbered 2 and reads first.
    SetCode(*dialog, "GSM 2");
    EXPECT_TRUE(SaveRefused(*dialog).startsWith("[2] COM Port Is Null. Please specify 'COM Port'\n\n[1] Device Code "
                                                "name 'GSM 2'"));
    // The blanks around the port are trimmed when it is saved.
    port->setEditText(" /dev/ttyACM0 ");
    SetCode(*dialog, "GSM1");
    Click(*dialog, "ButtonSave");
    EXPECT_EQ(Column("GSM1", "PORTNAME"), "/dev/ttyACM0") << "stored without the blanks around it";
    EXPECT_EQ(Count("SMSSERVICE"), 1);
}

// A save replaces the row, so the count stays the same. The row id, kept in
// PREDEFLISTPHONEBOOKMEMORYTYPE, is new after each save.
TEST_P(DeviceSettingsDialogTest, SavingAnEditReplacesTheRowUnderItsOldOrNewCode)
{
    AddDevice("GSM1", "/dev/ttyUSB0", "{R1}");
    AddDevice("GSM2", "/dev/ttyUSB1", "{R2}");
    {
        // The block ends the dialog's life before the table is read.
        auto dialog = Open(FormMode::EditDevice, "GSM1");
        ASSERT_TRUE(dialog->IsReady());
        Find<TVPortComboBox>(*dialog, "ComboBoxSMSServiceSettings_COMPort")->setEditText("/dev/ttyACM0");
        Click(*dialog, "ButtonSave");
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Finished);
    }
    EXPECT_EQ(Count("SMSSERVICE"), 2);
    EXPECT_EQ(Column("GSM1", "PORTNAME"), "/dev/ttyACM0");
    EXPECT_NE(Column("GSM1", "PREDEFLISTPHONEBOOKMEMORYTYPE"), "{R1}") << "every save gives a new row id";

    auto rename = Open(FormMode::EditDevice, "GSM1");
    ASSERT_TRUE(rename->IsReady());
    // Renaming leaves no row under the old code. The new code carries the edited port.
    SetCode(*rename, "MODEM-A");
    Click(*rename, "ButtonSave");
    EXPECT_EQ(rename->result(), QDialog::Accepted);
    EXPECT_EQ(Count("SMSSERVICE", "DEVICECODE=?", {"GSM1"}), 0);
    EXPECT_EQ(Column("MODEM-A", "PORTNAME"), "/dev/ttyACM0");
    EXPECT_EQ(Count("SMSSERVICE"), 2);
}

TEST_P(DeviceSettingsDialogTest, AFailedSaveKeepsTheRowAndTheDialogWithTheError)
{
    AddDevice("GSM1", "/dev/ttyUSB0", "{R1}");
    auto dialog = Open(FormMode::EditDevice, "GSM1");
    ASSERT_TRUE(dialog->IsReady());
    Find<TVPortComboBox>(*dialog, "ComboBoxSMSServiceSettings_COMPort")->setEditText("/dev/ttyACM0");
    // Makes inserts into SMSSERVICE fail with "refused by test". The delete shares the insert's
    // transaction, so the old row and its id survive.
    InstallRefusal(Db(), IsPostgreSQL(), "SMSSERVICE", "INSERT");

    const QString text = SaveRefused(*dialog);
    EXPECT_TRUE(text.contains("refused by test")) << text.toStdString();
    EXPECT_EQ(Column("GSM1", "PORTNAME"), "/dev/ttyUSB0") << "the delete went back with the failed insert";
    EXPECT_EQ(Column("GSM1", "PREDEFLISTPHONEBOOKMEMORYTYPE"), "{R1}");

    // With the refusal gone, the same open dialog saves its kept edits.
    RemoveRefusal(Db(), IsPostgreSQL(), "SMSSERVICE", "INSERT");
    Click(*dialog, "ButtonSave");
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << "the edits were kept for a second try";
    EXPECT_EQ(Column("GSM1", "PORTNAME"), "/dev/ttyACM0");
}

TEST_P(DeviceSettingsDialogTest, PresetsSetTheFlowControlAndEveryFlagIsStored)
{
    auto dialog = Open(FormMode::AddDevice, "0");
    ASSERT_TRUE(dialog->IsReady());
    auto *preset = Find<QComboBox>(*dialog, "ComboBoxFlowControlPreset");
    auto *rts = Find<QComboBox>(*dialog, "ComboBoxFlowControlRTS");
    auto *dtr = Find<QComboBox>(*dialog, "ComboBoxFlowControlDTR");
    const QStringList flagNames = {"CheckBoxOutCTSFlow",        "CheckBoxOutDSRFlow", "CheckBoxDSRSensitivity",
                                   "CheckBoxTxContinueXOnXOff", "CheckBoxXonXoffOut", "CheckBoxXonXoffIn"};
    const auto flags = [&] {
        QStringList on;
        for (const QString &name : flagNames)
            if (Find<QCheckBox>(*dialog, name.toLatin1().constData())->isChecked())
                on << name;
        return on;
    };

    // setCurrentIndex alone doesn't emit activated. Emitting it runs the preset handler as a
    // user's choice does.
    preset->setCurrentIndex(2);
    emit preset->activated(2); // "Software", as a click chooses it
    EXPECT_EQ(rts->currentText(), "Disabled");
    EXPECT_EQ(dtr->currentText(), "Disabled");
    EXPECT_EQ(flags(), (QStringList{"CheckBoxXonXoffOut", "CheckBoxXonXoffIn"}));
    EXPECT_EQ(preset->currentText(), "Software");

    // Flags a POSIX port cannot apply stay editable, and editing turns the preset.
    for (const char *name : {"CheckBoxOutDSRFlow", "CheckBoxDSRSensitivity", "CheckBoxTxContinueXOnXOff"}) {
        // These flags stay enabled, and clicking any of them switches the preset to Custom.
        QCheckBox *box = Find<QCheckBox>(*dialog, name);
        EXPECT_TRUE(box->isEnabled());
        box->click();
    }
    EXPECT_EQ(preset->currentText(), "Custom");
    dtr->setCurrentIndex(1);

    auto *baud = Find<QComboBox>(*dialog, "ComboBoxSMSServiceSettings_BaudRate");
    auto *custom = Find<QLineEdit>(*dialog, "EditSMSServiceSettings_CustomBaudRate");
    // Index 0 is "(Custom)" and shows the rate edit; the listed rate at index 7 hides it.
    baud->setCurrentIndex(7);
    EXPECT_FALSE(custom->isVisible());
    baud->setCurrentIndex(0);
    EXPECT_TRUE(custom->isVisible()) << "\"(Custom)\" shows the rate's edit";
    custom->clear();
    // The edit accepts digits only, so the letter is dropped and 57600 is stored.
    QTest::keyClicks(custom, "57a600"); // digits only
    EXPECT_EQ(custom->text(), "57600");

    Find<TVPortComboBox>(*dialog, "ComboBoxSMSServiceSettings_COMPort")->setEditText("/dev/ttyUSB0");
    auto *extra = Find<QPlainTextEdit>(*dialog, "Memo_ExtraInitializationCommand");
    // The line break typed in the memo is stored as CR LF between the commands.
    QTest::keyClicks(extra, "AT+CSCS=\"GSM\"");
    QTest::keyClick(extra, Qt::Key_Return);
    QTest::keyClicks(extra, "AT+CMEE=1");
    Click(*dialog, "ButtonSave");
    ASSERT_EQ(dialog->result(), QDialog::Accepted);

    // The empty table gives the first proposed code.
    const QString code = "GSMDEVICE1";
    EXPECT_EQ(Column(code, "BAUDRATE"), "57600");
    EXPECT_EQ(Column(code, "CONTROLRTS"), "0");
    EXPECT_EQ(Column(code, "CONTROLDTR"), "1");
    EXPECT_EQ(Column(code, "XONXOFFIN"), "1");
    EXPECT_EQ(Column(code, "XONXOFFOUT"), "1");
    EXPECT_EQ(Column(code, "OUTDSRFLOW"), "1");
    EXPECT_EQ(Column(code, "DSRSENSITIVITY"), "1");
    EXPECT_EQ(Column(code, "TXCONTINUEONOFF"), "1");
    EXPECT_EQ(Column(code, "OUTCTSFLOW"), "0");
    EXPECT_EQ(Column(code, "EXTRAINITIALIZATIONCOMMAND"), "AT+CSCS=\"GSM\"\r\nAT+CMEE=1");
}

// The clear button follows whether the signature has text. The memo keeps at most 160 characters,
// even when text is set in code.
TEST_P(DeviceSettingsDialogTest, TheSignatureClearButtonWorksOnlyOnText)
{
    auto dialog = Open(FormMode::AddDevice, "0");
    auto *clear = Find<QPushButton>(*dialog, "ButtonClearSignature");
    auto *memo = Find<QPlainTextEdit>(*dialog, "MemoMessageSignature");
    EXPECT_FALSE(clear->isEnabled());
    QTest::keyClicks(memo, "-- sent by Quelvo");
    EXPECT_TRUE(clear->isEnabled());
    clear->click();
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_FALSE(clear->isEnabled());
    memo->setPlainText(QString(200, u'x'));
    EXPECT_EQ(memo->toPlainText().size(), 160);
}

TEST_P(DeviceSettingsDialogTest, AddsADeviceFoundByTheSearchOnASimulatedModem)
{
    // Two simulated ports, where only "modem" has a modem with a known IMEI. The picker options
    // make the search use these ports.
    SimulatedModems modems;
    ModemSimulator &modem = modems.Add("modem");
    modem.WithModem([](SimulatedModem &m) { m.SetImei("490154203237518"); });
    const QString port = modems.Port("modem");
    auto dialog = Open(FormMode::AddDevice, "0", SimulatedModems::PickerOptions({port, modems.Port("empty")}));
    ASSERT_TRUE(dialog->IsReady());
    // Settings that do not suit the modem, to see the found ones replace them.
    Find<QComboBox>(*dialog, "ComboBoxSMSServiceSettings_BaudRate")->setCurrentIndex(7);
    // Preset 0 with a rate that doesn't suit the modem, so the pick must replace both.
    Find<QComboBox>(*dialog, "ComboBoxFlowControlPreset")->setCurrentIndex(0);
    emit Find<QComboBox>(*dialog, "ComboBoxFlowControlPreset")->activated(0);

    // Search opens the picker and runs the search in the background; the test waits for it to
    // finish.
    Click(*dialog, "ButtonSearch");
    TFormComboBox &picker = dialog->GetPicker();
    EXPECT_TRUE(picker.isVisible());
    ASSERT_TRUE(ProcessEventsUntil([&] { return picker.IsSearchDone(); }));

    // The row is found by its IMEI rather than by position, and clicking it picks that row and
    // closes the picker.
    auto *grid = picker.findChild<QTableView *>("DBGridSMSGatewayMonitor");
    int row = -1;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (FieldValue(*grid->model(), r, "IMEI").toString() == "490154203237518")
            row = r;
    ASSERT_GE(row, 0) << "the modem's row shows its IMEI";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    EXPECT_FALSE(picker.isVisible());

    // The pick copies the port and the serial settings found on it into the dialog.
    EXPECT_EQ(Find<TVPortComboBox>(*dialog, "ComboBoxSMSServiceSettings_COMPort")->currentText(), port);
    EXPECT_EQ(Find<QComboBox>(*dialog, "ComboBoxSMSServiceSettings_BaudRate")->currentText(), "115200 ");
    EXPECT_EQ(Find<QComboBox>(*dialog, "ComboBoxFlowControlPreset")->currentText(), "Hardware");

    Click(*dialog, "ButtonSave");
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Column("GSMDEVICE1", "PORTNAME"), port);
    EXPECT_EQ(Column("GSMDEVICE1", "BAUDRATE"), "13");
    EXPECT_EQ(Column("GSMDEVICE1", "CONTROLRTS"), "2");
    EXPECT_EQ(Column("GSMDEVICE1", "OUTCTSFLOW"), "1");

    // What the main window takes into its cache of finds.
    EXPECT_TRUE(dialog->IsSearchDone());
    // GetFoundDevices hands the search's finds back for the main window's cache.
    TVItemList_SMSServiceStatus found;
    dialog->GetFoundDevices(found);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found.GetItem(0)->GetDeviceStatus().GetIMEI(), "490154203237518");
}

TEST_P(DeviceSettingsDialogTest, ClosingTheDialogEndsARunningSearchAndKeepsItsFinds)
{
    SimulatedModems modems;
    ModemSimulator &stuck = modems.Add("stuck");
    // The modem never answers AT+CGSN, so the probe stays busy on that command.
    stuck.WithModem([](SimulatedModem &m) { m.SetCommandFault("AT+CGSN", {SimulatedModem::FaultKind::NoAnswer}); });
    // Descriptors open on the simulated port before the search, compared after the probe ends.
    const int before = SimulatedModems::OpenDescriptors(stuck);
    TVPortPickerOptions options = SimulatedModems::PickerOptions({modems.Port("stuck")});
    // The probe's timeouts run at scale 1.0 here, for the search that must be closed mid-probe.
    options.searcher.probe.device.timing.timeoutScale = 1.0;
    auto dialog = Open(FormMode::AddDevice, "0", options);
    ASSERT_TRUE(dialog->IsReady());
    // The main window's cache of an earlier search, handed in.
    TVItemList_SMSServiceStatus cache;
    // A cached find from an earlier search. A new search replaces it even when it finds nothing.
    cache.Add(std::make_unique<TVSMSServiceStatus>());
    dialog->SetFoundDevices(cache);

    Click(*dialog, "ButtonSearch");
    // Waits until the probe has sent AT+CGSN, so rejecting the dialog interrupts it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return SimulatedModems::Commands(stuck, "AT+CGSN") > 0; }));
    // Rejecting stops the search at once and marks it done, with no finds.
    dialog->reject();
    EXPECT_FALSE(dialog->GetPicker().IsSearching());
    EXPECT_TRUE(dialog->IsSearchDone());
    TVItemList_SMSServiceStatus found;
    dialog->GetFoundDevices(found);
    EXPECT_EQ(found.GetCount(), 0) << "a new search replaces the old finds";
    // The probe's background call can outlast the dialog, so the test waits up to 10000 ms before
    // comparing descriptors.
    ASSERT_TRUE(ProcessEventsUntil([] { return TVBackgroundCalls::Running() == 0; }, 10000));
    EXPECT_EQ(SimulatedModems::OpenDescriptors(stuck), before) << "the probe's port is closed";
}

// Instantiates every TEST_P above for each database the suite covers.
QUELVO_DATABASE_SUITE(DeviceSettingsDialogTest);

} // namespace
