// Runs every recorded modem transcript under tests/data/at through the
// reply classifier, the answer parsers and the unsolicited-line parsers, and
// compares each field the file names.

#include "engine/modem/atcommandset.h"
#include "engine/modem/atunsolicited.h"

#include "transcript.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Maps the transcript's "command" name to its id. Only these commands can be tested from files,
// and any other name fails CheckCommand's first assertion.
const std::map<QByteArray, ATCommandId> kCommands = {
    {"cmdAT", cmdAT}, {"cmdEchoOn", cmdEchoOn}, {"cmdPINQuery", cmdPINQuery}, {"cmdPDUMode", cmdPDUMode},
    {"cmdListTest", cmdListTest}, {"cmdPhonebookStorageTest", cmdPhonebookStorageTest},
    {"cmdMessageStorageTest", cmdMessageStorageTest}, {"cmdIndicationTest", cmdIndicationTest},
    {"cmdModel", cmdModel}, {"cmdManufacturer", cmdManufacturer}, {"cmdIMEI", cmdIMEI}, {"cmdIMSI", cmdIMSI},
    {"cmdBattery", cmdBattery}, {"cmdSignal", cmdSignal}, {"cmdRegistration", cmdRegistration},
    {"cmdOperator", cmdOperator}, {"cmdSendLength", cmdSendLength}, {"cmdSendPDU", cmdSendPDU},
    {"cmdListRead", cmdListRead}, {"cmdPhonebookReadTest", cmdPhonebookReadTest},
    {"cmdServiceCentre", cmdServiceCentre},
};

// Gives each reply status the text that transcripts write in expect.status. A value outside the
// switch yields "?", which no transcript can match.
const char *StatusName(ATReplyStatus s)
{
    switch (s) {
    case rsNone: return "rsNone";
    case rsOK: return "rsOK";
    case rsError: return "rsError";
    case rsCMSError: return "rsCMSError";
    case rsCMEError: return "rsCMEError";
    case rsPrompt: return "rsPrompt";
    }
    return "?";
}

// Every field is compared as bytes, so numbers are compared as decimal text: -1 becomes "-1".
QByteArray Num(int n) { return QByteArray::number(n); }

// What each "expect.<field>" reads from the command set after the reply.
using Getter = std::function<QByteArray(const TVATCommandSet &)>;
// Maps the name after "expect." to the command-set value it is checked against. A name missing
// here fails with "no getter".
const std::map<QByteArray, Getter> kGetters = {
    {"status", [](const TVATCommandSet &c) { return QByteArray(StatusName(c.GetReplyStatus())); }},
    {"replyText", [](const TVATCommandSet &c) { return c.GetReplyText(); }},
    {"CMSError", [](const TVATCommandSet &c) { return Num(c.GetCMSError()); }},
    {"CMEError", [](const TVATCommandSet &c) { return Num(c.GetCMEError()); }},
    {"parseError", [](const TVATCommandSet &c) { return QByteArray(AtValues::ErrorName(c.GetParseError())); }},
    {"networkStatus", [](const TVATCommandSet &c) { return Num(c.GetNetworkStatus()); }},
    {"operatorName", [](const TVATCommandSet &c) { return c.GetOperatorName(); }},
    {"smsMemoryList", [](const TVATCommandSet &c) { return c.GetSMSMemoryList(); }},
    {"phonebookMemoryList", [](const TVATCommandSet &c) { return c.GetPhonebookMemoryList(); }},
    {"serviceCentre", [](const TVATCommandSet &c) { return c.GetServiceCentre(); }},
    {"IMSI", [](const TVATCommandSet &c) { return c.GetIMSI(); }},
    {"IMEI", [](const TVATCommandSet &c) { return c.GetIMEI(); }},
    {"manufacturer", [](const TVATCommandSet &c) { return c.GetManufacturer(); }},
    {"model", [](const TVATCommandSet &c) { return c.GetModel(); }},
    {"batteryStatus", [](const TVATCommandSet &c) { return Num(c.GetBatteryStatus()); }},
    {"batteryChargeLevel", [](const TVATCommandSet &c) { return Num(c.GetBatteryChargeLevel()); }},
    {"signal", [](const TVATCommandSet &c) { return Num(c.GetSignal()); }},
    {"messageRef", [](const TVATCommandSet &c) { return c.GetMessageRef(); }},
    {"phonebookRange", [](const TVATCommandSet &c) { return c.GetPhonebookRange(); }},
};

// Flags are written "1" or "0" in buffer transcripts.
QByteArray Bool(bool b) { return b ? "1" : "0"; }

class AtTranscript : public ::testing::TestWithParam<Transcript> {
protected:
    // The optional tpduLength and pdu are set before SelectCommand, as the command table test
    // does. The caller must already have checked that the command name is in kCommands.
    static TVATCommandSet Prepared(const Transcript &t)
    {
        TVATCommandSet set;
        set.Reset();
        if (t.Has("tpduLength"))
            set.SetTPDULength(t.Value("tpduLength").toInt());
        if (t.Has("pdu"))
            set.SetPDU(t.Value("pdu"));
        set.SelectCommand(kCommands.at(t.Value("command")));
        return set;
    }

    static void CheckCommand(const Transcript &t)
    {
        // This must come before Prepared, whose kCommands.at would throw on an unknown name
        // instead of failing the test cleanly.
        ASSERT_TRUE(kCommands.count(t.Value("command"))) << "unknown command " << t.Value("command").constData();
        const QByteArray reply = t.Value("reply");
        TVATCommandSet set = Prepared(t);
        set.AppendReply(reply);
        // Counts the expect fields so that a transcript naming none fails below rather than
        // passing.
        int checked = 0;
        for (auto it = t.fields.begin(); it != t.fields.end(); ++it) {
            if (!it.key().startsWith("expect."))
                continue;
            // mid(7) drops the "expect." prefix: "expect.signal" becomes "signal".
            const QByteArray field = it.key().mid(7);
            SCOPED_TRACE(field.constData());
            ++checked;
            // Lists the reply's entries, split using the command's success text, as "index:pdu"
            // pairs separated by single spaces, for example "1:AB 2:CD".
            if (field == "entries") {
                QByteArray listed;
                for (const auto &e : AtUnsolicited::ParseMessageList(reply, set.GetSuccessText()))
                    listed += (listed.isEmpty() ? "" : " ") + Num(e.index) + ":" + e.pdu;
                EXPECT_EQ(listed, it.value());
            } else if (field.startsWith("indication")) {
                // The digits after the ten letters of "indication" are the number passed in:
                // "expect.indication2" calls ChooseNewMessageIndication(reply, 2).
                EXPECT_EQ(set.ChooseNewMessageIndication(reply, field.mid(10).toInt()), it.value());
            } else {
                ASSERT_TRUE(kGetters.count(field)) << "no getter for " << field.constData();
                EXPECT_EQ(kGetters.at(field)(set), it.value());
            }
        }
        EXPECT_GT(checked, 0) << "transcript expects nothing";

        // The same reply arriving byte by byte: until the whole text is there
        // the status is either still open or already the final one.
        if (t.Value("bytewise") != "no") {
            // A second set gets the reply in growing prefixes, each call passing the first n
            // bytes. It stops at the first n whose status is neither open nor the status of the
            // whole reply.
            TVATCommandSet growing = Prepared(t);
            for (qsizetype n = 1; n <= reply.size(); ++n) {
                growing.AppendReply(reply.left(n));
                if (growing.GetReplyStatus() != rsNone && growing.GetReplyStatus() != set.GetReplyStatus()) {
                    ADD_FAILURE() << "after " << n << " bytes: " << StatusName(growing.GetReplyStatus());
                    break;
                }
            }
            // After the last byte the status must equal the whole-reply status, which also catches
            // a prefix run that never closes. A transcript with bytewise=no skips this check.
            EXPECT_EQ(growing.GetReplyStatus(), set.GetReplyStatus());
        }
    }

    static void CheckBuffer(const Transcript &t)
    {
        // Ring, then new-message indications, then status reports, then USSD are removed in turn,
        // each from what the previous step left. The expected "remaining" text depends on this
        // order.
        QByteArray buffer = t.Value("buffer");
        const bool ring = AtUnsolicited::RemoveRing(buffer);
        const bool cmti = AtUnsolicited::RemoveNewMessageIndications(buffer);
        const QList<QByteArray> reports = AtUnsolicited::TakeStatusReports(buffer);
        const bool ussd = AtUnsolicited::RemoveUssd(buffer);
        // Status reports are joined with single spaces, and "remaining" is the buffer after all
        // four removals.
        const std::map<QByteArray, QByteArray> got = {
            {"ring", Bool(ring)}, {"cmti", Bool(cmti)}, {"ussd", Bool(ussd)},
            {"statusReports", reports.join(' ')}, {"remaining", buffer}};
        for (auto it = t.fields.begin(); it != t.fields.end(); ++it) {
            if (!it.key().startsWith("expect."))
                continue;
            const QByteArray field = it.key().mid(7);
            SCOPED_TRACE(field.constData());
            // A field name outside the five in got fails here instead of being skipped.
            ASSERT_TRUE(got.count(field)) << "unknown field";
            EXPECT_EQ(got.at(field), it.value());
        }
    }
};

// A load error fails first. A transcript with both fields is checked only as a command.
TEST_P(AtTranscript, YieldsTheRecordedFields)
{
    const Transcript &t = GetParam();
    SCOPED_TRACE(t.path.toStdString());
    ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    if (t.Has("command"))
        CheckCommand(t);
    else if (t.Has("buffer"))
        CheckBuffer(t);
    else
        FAIL() << "transcript has neither command nor buffer";
}

// Each transcript found at start-up becomes one case named after it; GoogleTest requires these
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Recorded, AtTranscript,
                         ::testing::ValuesIn(LoadAllTranscripts(QUELVO_TEST_DATA_DIR "/at")),
                         [](const ::testing::TestParamInfo<Transcript> &info) {
                             return info.param.name.toStdString();
                         });

// Guards against a wrong or empty data folder, which would otherwise leave the parameterised suite
// with no cases and nothing failing.
TEST(AtTranscriptFiles, AreFound)
{
    EXPECT_GE(LoadAllTranscripts(QUELVO_TEST_DATA_DIR "/at").size(), 40);
}

}  // namespace
