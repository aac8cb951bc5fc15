// Keys of a settings file that no part of the program takes, and keys given
// twice, are found with their line; a file the program saved itself has none.

#include "core/settings/programsettings.h"
#include "core/settings/settings_keys.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Scanned keys carry this group and a slash in front of the key proper; the test strips both with
// mid(kGroup.size() + 1).
const QString kGroup = QStringLiteral("SOFTWARE/Quelvo/PC Vantrel/2.5.8");

// One settings file and the refusals the check must report for it.
struct KeysCase {
    const char *name;
    const char *text;  // the whole file
    // "line: key relative to the group: part of the reason", one per refusal
    // in the order found; empty: none.
    std::vector<const char *> refusals;
};

// Names a case by its name in test output instead of dumping the struct.
void PrintTo(const KeysCase &c, std::ostream *os) { *os << c.name; }

class SettingsKeys : public ::testing::TestWithParam<KeysCase> {};

// Writes the case's text to a file, scans it, and checks the scan against the program's known
// keys. Each refusal is formatted as line: relative key: reason and compared with the expected
// text.
TEST_P(SettingsKeys, RefusesKeysNoPartOfTheProgramTakes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes go in unchanged, so line numbers in the expectations count the case's own lines
    // from 1.
    file.write(GetParam().text);
    file.close();

    const QList<TVSettingsRefusal> refusals = TVSettingsKeyCheck::Check(
        TVSettingsFile::ScanValues(path), kGroup, TVProgramSettings_Vantrel20::KnownKeys());
    QStringList found;
    for (const TVSettingsRefusal &refusal : refusals)
        found << QStringLiteral("%1: %2: %3").arg(refusal.line).arg(refusal.key.mid(kGroup.size() + 1), refusal.reason);
    // Counts are compared first, so a missing or extra refusal prints the whole list, and the loop
    // below never indexes past the expectations.
    ASSERT_EQ(found.size(), qsizetype(GetParam().refusals.size())) << found.join(u'\n').toStdString();
    for (qsizetype i = 0; i < found.size(); ++i)
        EXPECT_TRUE(found[i].startsWith(QLatin1String(GetParam().refusals[size_t(i)]))) << found[i].toStdString();
}

// The cases cover these points. Lines count from the file's first line, comments included. Keys
// are matched case-sensitively. A key is looked for only under the group, so a bare top-level key
// is refused with the Services key suggested. A close misspelling gets a suggestion and a far one
// gets none. A key given in both the hand-written and the [SOFTWARE] layout counts as given twice.
// Other versions' sections and [General] are not checked. The lambda names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsKeys,
    ::testing::Values(
        KeysCase{"KnownKeysOfEveryGroup",
                 "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nWindowsServiceMode=1\nServices\\SMSServerPort=2026\n"
                 "Client%20Services\\GUIFontSize=9\n",
                 {}},
        KeysCase{"MistypedKeyGetsTheKeyMeant",
                 "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\SMSServerPrt=2100\n",
                 {"2: Services/SMSServerPrt: no such setting; did you mean Services/SMSServerPort?"}},
        KeysCase{"MistypedConnectionStringKey",
                 "; by hand\n[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\DBConectionString=\"Driver=QSQLITE\"\n",
                 {"3: Services/DBConectionString: no such setting; did you mean Services/DBConnectionString?"}},
        KeysCase{"KeyOutsideItsGroup", "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nLogFileName=gw.log\n",
                 {"2: LogFileName: no such setting; did you mean Services/LogFileName?"}},
        KeysCase{"KeyInTheWrongCase", "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nservices\\smsserverport=2100\n",
                 {"2: services/smsserverport: no such setting; did you mean Services/SMSServerPort?"}},
        KeysCase{"KeyFarFromAnyGetsNoGuess", "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\Colour=blue\n",
                 {"2: Services/Colour: no such setting"}},
        KeysCase{"KeyGivenTwice",
                 "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\SMSServerPort=2100\nServices\\EnableLog=1\n"
                 "Services\\SMSServerPort=2200\n",
                 {"4: Services/SMSServerPort: given twice (also on line 2)"}},
        KeysCase{"KeyGivenInBothLayouts",
                 "[SOFTWARE]\nQuelvo\\PC%20Vantrel\\2.5.8\\Services\\EnableLog=0\n"
                 "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\EnableLog=1\n",
                 {"4: Services/EnableLog: given twice (also on line 2)"}},
        KeysCase{"SeveralInTheOrderOfTheirLines",
                 "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\SMSServerAdress=127.0.0.1\nServices\\LogFileName=a\n"
                 "Services\\Bogus=1\n",
                 {"2: Services/SMSServerAdress: no such setting", "4: Services/Bogus: no such setting"}},
        KeysCase{"OtherVersionsAndSectionsAreNotLookedAt",
                 "[General]\nfoo=1\n[SOFTWARE/Quelvo/PC Vantrel/2.5.7]\nServices\\Anything=1\n"
                 "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\EnableLog=1\n",
                 {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The desktop program saves every value it has into the file it shares with
// the daemon: none of them may count as unknown.
TEST(SettingsKeys, EveryKeyTheProgramSavesIsKnown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.conf"));
    TVProgramSettings_Vantrel20 settings;
    // Gives the connection string a non-empty value, so the saved file carries a real value for
    // it.
    settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString(QStringLiteral("Driver=QSQLITE;Database=/x.db"));
    // SaveToRegistry writes the settings to the given path; on failure, GetLastErrorText says why.
    ASSERT_TRUE(settings.SaveToRegistry(path)) << settings.GetLastErrorText().toStdString();
    const TVSettingsScan scan = TVSettingsFile::ScanValues(path);
    // Guards the refusal check below, since a save that wrote almost nothing would leave no
    // refusals to find.
    ASSERT_GE(scan.size(), 30) << "the save wrote fewer values than expected";
    const QList<TVSettingsRefusal> refusals = TVSettingsKeyCheck::Check(scan, kGroup, TVProgramSettings_Vantrel20::KnownKeys());
    EXPECT_TRUE(refusals.isEmpty()) << refusals.value(0).Describe().toStdString();
    // ... and every known key is one the save wrote.
    for (const QString &key : TVProgramSettings_Vantrel20::KnownKeys())
        EXPECT_TRUE(scan.contains(kGroup + u'/' + key)) << key.toStdString();
}

} // namespace
