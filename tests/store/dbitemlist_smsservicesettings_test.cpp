/*
 * Checks the SMS device adapter over the SMSSERVICE table. SaveDevice writes a device, its port
 * and flow settings and its modem settings into one row. Each save gives that row a new row id,
 * kept in the PREDEFLISTPHONEBOOKMEMORYTYPE column. Devices are found in two ways: by device code,
 * the adapter's usual key, or by row id, which LoadByRowId reaches by switching the key column to
 * RowIdColumn for one call. Tests cover full round trips, the two meanings of the baud rate
 * column, NULL columns, replacement on each save, rollback of a refused save and delete by code.
 */
#include "store/dbitemlist_smsservicesettings.h"

#include "core/settings/smsservicesettings.h"
#include "store/db_fixture.h"

namespace {

class DeviceTableTest : public AdapterTest<TVDBItemList_SMSServiceSettings> {
protected:
    // A device row the way the engine lists it: by row id.
    std::unique_ptr<TVSMSServiceSettings> LoadByRowId(const QString &rowId)
    {
        auto settings = std::make_unique<TVSMSServiceSettings>();
        settings->SetID(rowId);
        // Load looks the row up by whatever key column is set, so the key is switched to the
        // row-id column for this call only. It is set back to DEVICECODE even when Load fails, so
        // later calls in the same test key by device code again.
        m_adapter.SetKeyFieldName(TVDBItemList_SMSServiceSettings::RowIdColumn());
        const bool ok = m_adapter.Load(settings.get());
        m_adapter.SetKeyFieldName(QStringLiteral("DEVICECODE"));
        // Returning nullptr on failure lets tests check the result with ASSERT_TRUE before they
        // dereference it.
        return ok ? std::move(settings) : nullptr;
    }
};

TEST_P(DeviceTableTest, EveryFieldSurvivesASaveAndALoad)
{
    TVSMSServiceSettings device;
    device.SetDeviceCode(QStringLiteral("GSM-1"));
    device.SetAutoConnectMode(0);
    device.SetLoadInbox(false);
    device.SetEnableSMSSend(false);
    device.SetStoreLoadedInboxOnDB(false);
    // A leading space and non-ASCII characters check that the signature is stored and read back
    // without trimming or loss of characters.
    device.SetMessageSignature(QStringLiteral(" -- Grüße ✓"));
    TVCommPortSettings &port = device.GetCommPortSettings();
    port.SetPortName(QStringLiteral("/dev/ttyUSB3"));
    port.SetBaudRateIndex(7);
    // Embedded quotes and CR/LF in the init command must come back unchanged.
    port.SetExtraInitializationCommand(QStringLiteral("AT+CSCS=\"GSM\"\r\nAT+CNMI=2,1"));
    TVFlowControl &flow = port.GetFlowControl();
    flow.SetControlDtr(TVFlowControl::DtrHandshake);
    flow.SetControlRts(TVFlowControl::RtsToggle);
    flow.SetOutCtsFlow(true);
    flow.SetOutDsrFlow(true);
    flow.SetDsrSensitivity(true);
    flow.SetTxContinueOnXoff(true);
    flow.SetXonXoffIn(true);
    flow.SetXonXoffOut(true);
    device.GetGSMDeviceSettings().SetUsePredefSMSMemoryType(true);
    device.GetGSMDeviceSettings().SetPredefListSMSMemoryType(QStringLiteral("SM,ME"));
    device.GetGSMDeviceSettings().SetUsePredefPhonebookMemoryType(true);

    // The test calls SaveDevice, not Insert, because SaveDevice assigns the row id that the checks
    // below compare against.
    ASSERT_TRUE(m_adapter.SaveDevice(&device)) << m_adapter.GetLastError().text.toStdString();
    const auto back = LoadByRowId(device.GetID());
    ASSERT_TRUE(back) << m_adapter.GetLastError().text.toStdString();
    EXPECT_EQ(back->GetDeviceCode(), QStringLiteral("GSM-1"));
    // On load, the device code is also copied into the modem settings.
    EXPECT_EQ(back->GetGSMDeviceSettings().GetDeviceCode(), QStringLiteral("GSM-1"));
    EXPECT_EQ(back->GetAutoConnectMode(), 0);
    EXPECT_FALSE(back->GetLoadInbox());
    EXPECT_FALSE(back->GetEnableSMSSend());
    EXPECT_FALSE(back->GetStoreLoadedInboxOnDB());
    EXPECT_EQ(back->GetMessageSignature(), device.GetMessageSignature());
    const TVCommPortSettings &p = back->GetCommPortSettings();
    EXPECT_EQ(p.GetPortName(), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(p.GetBaudRateIndex(), 7);
    EXPECT_EQ(p.GetExtraInitializationCommand(), port.GetExtraInitializationCommand());
    const TVFlowControl &f = p.GetFlowControl();
    EXPECT_EQ(f.GetControlDtr(), int(TVFlowControl::DtrHandshake));
    EXPECT_EQ(f.GetControlRts(), int(TVFlowControl::RtsToggle));
    EXPECT_TRUE(f.GetOutCtsFlow() && f.GetOutDsrFlow() && f.GetDsrSensitivity() && f.GetTxContinueOnXoff() &&
                f.GetXonXoffIn() && f.GetXonXoffOut());
    EXPECT_TRUE(back->GetGSMDeviceSettings().GetUsePredefSMSMemoryType());
    EXPECT_EQ(back->GetGSMDeviceSettings().GetPredefListSMSMemoryType(), QStringLiteral("SM,ME"));
    EXPECT_TRUE(back->GetGSMDeviceSettings().GetUsePredefPhonebookMemoryType());
    // The row id reaches the settings, its modem and its database settings.
    EXPECT_EQ(back->GetID(), device.GetID());
    EXPECT_EQ(back->GetGSMDeviceSettings().GetID(), device.GetID());
    EXPECT_EQ(back->GetDBConnectionSettings().GetID(), device.GetID());
    // The row id is the value held in the modem's phonebook memory type field, the column that
    // stores it.
    EXPECT_EQ(back->GetGSMDeviceSettings().GetPredefListPhonebookMemoryType(), device.GetID());
}

TEST_P(DeviceTableTest, BaudRateColumnHoldsAnIndexOrACustomRate)
{
    // Stored values up to 15 load as an index into the rate table. Larger values load as a custom
    // rate, with index 0 marking that case; for example, 9600 gives index 0 and custom rate 9600.
    const struct {
        const char *name;
        int stored;
        int index;
        int customRate;
    } cases[] = {
        {"CustomRate", 9600, 0, 9600},
        {"TableIndex", 7, 7, TVCommPortSettings::DefaultCustomBaudRate},
        {"LargestIndex", 15, 15, TVCommPortSettings::DefaultCustomBaudRate},
        {"SmallestCustomRate", 16, 0, 110},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, so the unfiltered SELECT below reads only this
        // case's row.
        Exec(QStringLiteral("DELETE FROM SMSSERVICE"));
        // The row id {ROW} is written straight into its column, so the row can be loaded by row id
        // without a save.
        Exec(QStringLiteral("INSERT INTO SMSSERVICE(DEVICECODE,BAUDRATE,PREDEFLISTPHONEBOOKMEMORYTYPE) VALUES(?,?,?)"),
             {QStringLiteral("D"), c.stored, QStringLiteral("{ROW}")});
        const auto loaded = LoadByRowId(QStringLiteral("{ROW}"));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetCommPortSettings().GetBaudRateIndex(), c.index);
        // The custom rate is only checked when the index says a custom rate is in use.
        if (c.index == 0) {
            EXPECT_EQ(loaded->GetCommPortSettings().GetCustomBaudRate(), c.customRate);
        }

        // Written back, the column holds what it held (16 is below the
        // smallest custom rate, so it comes back as 110).
        ASSERT_TRUE(m_adapter.SaveDevice(loaded.get()));
        // An index case must write its index back unchanged, and a custom case must write its
        // custom rate: 7 stays 7, and 9600 stays 9600.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT BAUDRATE FROM SMSSERVICE")).toInt(), c.index ? c.stored : c.customRate);
    }
}

TEST_P(DeviceTableTest, NullColumnsKeepTheDefaultsOfANewDevice)
{
    // Only the device code is set, so every other column is NULL, including the row-id column.
    Exec(QStringLiteral("INSERT INTO SMSSERVICE(DEVICECODE) VALUES(?)"), {QStringLiteral("BARE")});
    TVSMSServiceSettings fresh;
    fresh.SetID(QStringLiteral("BARE")); // the desktop loads by device code
    ASSERT_TRUE(m_adapter.Load(&fresh)) << m_adapter.GetLastError().text.toStdString();
    // NULL columns leave the values of a new TVSMSServiceSettings in place: auto connect mode 1,
    // and the inbox, send and store flags all on.
    EXPECT_EQ(fresh.GetAutoConnectMode(), 1);
    EXPECT_TRUE(fresh.GetLoadInbox());
    EXPECT_TRUE(fresh.GetEnableSMSSend());
    EXPECT_TRUE(fresh.GetStoreLoadedInboxOnDB());
    EXPECT_EQ(fresh.GetCommPortSettings().GetBaudRateIndex(), TVCommPortSettings::DefaultBaudRateIndex);
    // No row id stored: the object keeps the id it was loaded with.
    EXPECT_EQ(fresh.GetID(), QStringLiteral("BARE"));
}

TEST_P(DeviceTableTest, EverySaveLeavesOneRowUnderANewRowId)
{
    TVSMSServiceSettings device;
    device.SetDeviceCode(QStringLiteral("GSM-1"));
    ASSERT_TRUE(m_adapter.SaveDevice(&device));
    const QString first = device.GetID();
    // Saving the same object a second time replaces its row. The id changes, yet the table still
    // holds a single row carrying the new id.
    ASSERT_TRUE(m_adapter.SaveDevice(&device));
    EXPECT_NE(device.GetID(), first);
    EXPECT_EQ(Count(QStringLiteral("SMSSERVICE")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PREDEFLISTPHONEBOOKMEMORYTYPE FROM SMSSERVICE")).toString(), device.GetID());

    // The engine's device list: row ids in device-code order.
    TVSMSServiceSettings second;
    // A-FIRST sorts before GSM-1, so ordering by device code reverses the order in which the
    // devices were saved.
    second.SetDeviceCode(QStringLiteral("A-FIRST"));
    ASSERT_TRUE(m_adapter.SaveDevice(&second));
    QStringList ids;
    m_adapter.SetKeyFieldName(TVDBItemList_SMSServiceSettings::RowIdColumn());
    ASSERT_TRUE(m_adapter.GetKeys(ids));
    // The row-id list follows device-code order, not the order of the ids themselves.
    EXPECT_EQ(ids, (QStringList{second.GetID(), device.GetID()}));
    // The desktop's list: device codes.
    m_adapter.SetKeyFieldName(QStringLiteral("DEVICECODE"));
    QStringList codes;
    ASSERT_TRUE(m_adapter.GetKeys(codes));
    EXPECT_EQ(codes, (QStringList{QStringLiteral("A-FIRST"), QStringLiteral("GSM-1")}));
}

TEST_P(DeviceTableTest, AFailedSaveKeepsTheOldRowAndId)
{
    TVSMSServiceSettings one;
    one.SetDeviceCode(QStringLiteral("ONE"));
    ASSERT_TRUE(m_adapter.SaveDevice(&one));
    TVSMSServiceSettings two;
    two.SetDeviceCode(QStringLiteral("TWO"));
    ASSERT_TRUE(m_adapter.SaveDevice(&two));

    // Renaming TWO onto ONE's code: the unique device code refuses the
    // insert after the delete already ran; both must be undone.
    const QString id = two.GetID();
    two.SetDeviceCode(QStringLiteral("ONE"));
    EXPECT_FALSE(m_adapter.SaveDevice(&two));
    // After the refused save, the object and its modem settings still carry the old id, so they
    // still name the row that survived.
    EXPECT_EQ(two.GetID(), id);
    EXPECT_EQ(two.GetGSMDeviceSettings().GetID(), id);
    EXPECT_EQ(Count(QStringLiteral("SMSSERVICE")), 2);
    // The surviving row is TWO's original row under its old id, so the delete that ran before the
    // refused insert was undone as well.
    EXPECT_EQ(Count(QStringLiteral("SMSSERVICE"), QStringLiteral("DEVICECODE=? AND PREDEFLISTPHONEBOOKMEMORYTYPE=?"),
                    {QStringLiteral("TWO"), id}),
              1);
}

TEST_P(DeviceTableTest, DeleteByDeviceCode)
{
    TVSMSServiceSettings device;
    // The apostrophe in the code checks that the delete still matches the row.
    device.SetDeviceCode(QStringLiteral("GSM'1"));
    ASSERT_TRUE(m_adapter.SaveDevice(&device));
    TVSMSServiceSettings key;
    // Delete uses only the id, set here to the device code because DEVICECODE is the adapter's key
    // column.
    key.SetID(QStringLiteral("GSM'1"));
    EXPECT_TRUE(m_adapter.Delete(&key));
    EXPECT_EQ(Count(QStringLiteral("SMSSERVICE")), 0);
}

QUELVO_DATABASE_SUITE(DeviceTableTest);

} // namespace
