// Single values of a settings file changed where they stand: every other
// byte of the file (comments, other keys, their order, either layout of
// sections) stays; values read back through QSettings as written, and the
// daemon's strict reading finds nothing cut or unpaired in them.

#include "core/settings/settings_text.h"

#include "core/settings/programsettings.h"
#include "core/settings/settingsfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The group that changes and reads are made under; keys in changes are relative to it and written
// with slashes, while the file writes them with backslashes.
const QString kGroup = QStringLiteral("SOFTWARE/Quelvo/PC Vantrel/2.5.8");

// The file scripts/run.sh writes, as the daemon's file the window edits.
const char kRunShFile[] =
    "; Quelvo gateway settings, written by scripts/run.sh. See \"Settings file\" in README.md.\n"
    "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
    "Services\\DBConnectionString=\"Driver=QSQLITE;Database=/var/lib/quelvo/quelvo.db\"\n"
    "Services\\LogFileName=/var/log/quelvo/quelvo.log\n"
    "Services\\SMSServerPort=2026\n"
    "Services\\ConnectPassword=Zq77jVh4Ua3gPk0H\n"
    "; 127.0.0.1: only clients on this machine reach the service link.\n"
    "Services\\SMSServerAddress=127.0.0.1\n";

// A file's bytes before, the changes to apply, and the exact bytes expected after.
struct ApplyCase {
    const char *name;
    const char *before;
    // Each change is a key relative to kGroup and a value, given as text or as a number.
    QList<TVSettingsChange> changes;
    const char *after;
};

// Names a case by its name in test output.
void PrintTo(const ApplyCase &c, std::ostream *os) { *os << c.name; }

class SettingsTextApply : public ::testing::TestWithParam<ApplyCase> {};

// Apply works on bytes rather than a file; comparing as std::string prints both texts in full on a
// mismatch.
TEST_P(SettingsTextApply, ChangesOnlyTheGivenKeys)
{
    const ApplyCase &c = GetParam();
    EXPECT_EQ(TVSettingsText::Apply(QByteArray(c.before), kGroup, c.changes).toStdString(), std::string(c.after));
}

// In these cases: a value holding ; or a double quote is written in double quotes, with each inner
// quote as \". Under [SOFTWARE], a key is written as its full path with %20 for spaces, and only
// the Services key changes, not the Client Services one. Spaces around = and a trailing comment
// stay. The tail that an unquoted ; cut off is replaced too. A missing key goes after the group's
// last key, before the comment that opens the next section. A file without the group gets a new
// section after a blank line. Added lines take the file's CRLF ends. A key present twice changes
// on both lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTextApply,
    ::testing::Values(
        ApplyCase{"OneKeyOfTheHandWrittenLayout",
                  kRunShFile,
                  {{"Services/DBConnectionString", "Driver=QPSQL;Host=db;Database=q;User=u;Password=\"p;w\""}},
                  "; Quelvo gateway settings, written by scripts/run.sh. See \"Settings file\" in README.md.\n"
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\DBConnectionString=\"Driver=QPSQL;Host=db;Database=q;User=u;Password=\\\"p;w\\\"\"\n"
                  "Services\\LogFileName=/var/log/quelvo/quelvo.log\n"
                  "Services\\SMSServerPort=2026\n"
                  "Services\\ConnectPassword=Zq77jVh4Ua3gPk0H\n"
                  "; 127.0.0.1: only clients on this machine reach the service link.\n"
                  "Services\\SMSServerAddress=127.0.0.1\n"},
        ApplyCase{"OneKeyOfQSettingsLayout",
                  "[SOFTWARE]\n"
                  "Quelvo\\PC%20Vantrel\\2.5.8\\Client%20Services\\SMSServerPort=2026\n"
                  "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\SMSServerPort=2026\n",
                  {{"Services/SMSServerPort", 3131}},
                  "[SOFTWARE]\n"
                  "Quelvo\\PC%20Vantrel\\2.5.8\\Client%20Services\\SMSServerPort=2026\n"
                  "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\SMSServerPort=3131\n"},
        ApplyCase{"ACommentAfterTheValueStays",
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\SMSServerPort = 2026   ; the link's port\n",
                  {{"Services/SMSServerPort", 2100}},
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\SMSServerPort = 2100   ; the link's port\n"},
        ApplyCase{"TheCutTailOfAnUnquotedValueGoesWithIt",
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\DBConnectionString=Driver=QPSQL;Host=db;Password=x\n",
                  {{"Services/DBConnectionString", "Driver=QSQLITE;Database=/srv/q.db"}},
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\DBConnectionString=\"Driver=QSQLITE;Database=/srv/q.db\"\n"},
        ApplyCase{"AMissingKeyJoinsTheGroupsSection",
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\SMSServerPort=2026\n"
                  "; the next version\n"
                  "[SOFTWARE/Quelvo/PC Vantrel/3.0.1]\n"
                  "Services\\SMSServerPort=2027\n",
                  {{"Services/LogFileName", "/srv/log/quelvo.log"}},
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\SMSServerPort=2026\n"
                  "Services\\LogFileName=/srv/log/quelvo.log\n"
                  "; the next version\n"
                  "[SOFTWARE/Quelvo/PC Vantrel/3.0.1]\n"
                  "Services\\SMSServerPort=2027\n"},
        ApplyCase{"AMissingKeyJoinsAQSettingsSection",
                  "[SOFTWARE]\n"
                  "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\SMSServerPort=2026\n",
                  {{"Services/LogFileName", "gate way.log"}},
                  "[SOFTWARE]\n"
                  "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\SMSServerPort=2026\n"
                  "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\LogFileName=gate way.log\n"},
        ApplyCase{"AFileWithoutTheGroupGetsItsSection",
                  "; only another version here\n"
                  "[SOFTWARE/Quelvo/PC Vantrel/3.0.1]\n"
                  "Services\\SMSServerPort=2027",
                  {{"Services/SMSServerPort", 2026}, {"Services/EnableLog", 0}},
                  "; only another version here\n"
                  "[SOFTWARE/Quelvo/PC Vantrel/3.0.1]\n"
                  "Services\\SMSServerPort=2027\n"
                  "\n"
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\SMSServerPort=2026\n"
                  "Services\\EnableLog=0\n"},
        ApplyCase{"AnEmptyFile", "", {{"Services/SMSServerPort", 2026}},
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\SMSServerPort=2026\n"},
        ApplyCase{"WindowsLineEndsStay",
                  "; made on another system\r\n"
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\r\n"
                  "Services\\SMSServerPort=2026\r\n",
                  {{"Services/SMSServerPort", 3131}, {"Services/EnableLog", 1}},
                  "; made on another system\r\n"
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\r\n"
                  "Services\\SMSServerPort=3131\r\n"
                  "Services\\EnableLog=1\r\n"},
        ApplyCase{"AKeyGivenTwiceChangesOnBothLines",
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\SMSServerPort=2026\n"
                  "[SOFTWARE]\n"
                  "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\SMSServerPort=2100\n",
                  {{"Services/SMSServerPort", 3131}},
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Services\\SMSServerPort=3131\n"
                  "[SOFTWARE]\n"
                  "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\SMSServerPort=3131\n"},
        ApplyCase{"ANameWithASpaceInTheHandWrittenLayout",
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Client Services\\SMSServerHost=gw.example\n",
                  {{"Client Services/SMSServerHost", "127.0.0.1"}},
                  "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                  "Client Services\\SMSServerHost=127.0.0.1\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// A password value that must come through a write and every later reading unchanged.
struct ValueCase {
    const char *name;
    // A QString, so the cases can hold non-ASCII text.
    QString value;
};

void PrintTo(const ValueCase &c, std::ostream *os) { *os << c.name; }

class SettingsTextValue : public ::testing::TestWithParam<ValueCase> {
protected:
    // If the temporary directory could not be made, every write would fail, so it is checked
    // first.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QTemporaryDir m_dir;
};

// What the window writes, QSettings reads back unchanged, and the daemon's
// reader takes whole.
TEST_P(SettingsTextValue, ReadsBackAsWrittenAndWhole)
{
    // Writes only the password into a new file. It then reads the value back three ways: through
    // QSettings, through TVSettingsFile::ScanValues, and through the program's own Load.
    const QString file = m_dir.filePath("quelvo.conf");
    QString error;
    ASSERT_TRUE(TVSettingsText::Write(file, kGroup, {{"Services/ConnectPassword", GetParam().value}}, error))
        << error.toStdString();
    // QSettings must give back the exact value, including blanks, quotes and backslashes.
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(kGroup + "/Services/ConnectPassword").toString(),
              GetParam().value);
    const TVSettingsScan scan = TVSettingsFile::ScanValues(file);
    const TVSettingsLine line = scan.value(kGroup + "/Services/ConnectPassword");
    // Lines count from 1, so a positive line shows the scan found the key in the file.
    EXPECT_GT(line.line, 0);
    // Neither flag may be set: the written value must be neither cut short nor left with an
    // unpaired quote.
    EXPECT_FALSE(line.cut);
    EXPECT_FALSE(line.unbalancedQuote);
    TVProgramSettings_Vantrel20 settings;
    // Load must also take the value without a refusal and return the same password.
    ASSERT_TRUE(settings.Load(file)) << settings.GetLastErrorText().toStdString();
    EXPECT_TRUE(settings.GetLoadRefusals().isEmpty());
    EXPECT_EQ(settings.GetServerSettings().GetConnectPassword(), GetParam().value);
}

// Each case covers one thing the writer must quote or escape: ; and # that could start a comment,
// a double quote, a backslash before text that looks like an escape, comma and equals, and blanks
// an unquoted value would lose at its ends. Others cover a leading @ that QSettings reads as a
// type marker, non-ASCII text and control characters. Splitting "\x01" "1" keeps the 1 out of the
// hex escape, because in C++ a \x escape takes every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P(Values, SettingsTextValue,
                         ::testing::Values(ValueCase{"Plain", "Zq77jVh4Ua3gPk0H"},
                                           ValueCase{"Semicolon", "my;secret"},
                                           ValueCase{"DoubleQuote", "pa\"ss"},
                                           ValueCase{"Backslash", "C:\\quelvo\\x41"},
                                           ValueCase{"CommaAndEquals", "a,b=c"},
                                           ValueCase{"BlanksAtBothEnds", " spaced "},
                                           ValueCase{"LeadingAt", "@Variant(x)"},
                                           ValueCase{"NonAscii", QStringLiteral("Grüße 密码 🔑")},
                                           ValueCase{"ControlCharacters", QStringLiteral("tab\there\x01" "1")},
                                           ValueCase{"HashAndSemicolonOnly", "#;"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Write tests on real files, for effects that Apply alone can't show: creation, permissions,
// ownership, and leaving a file untouched.
class SettingsTextWrite : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Gives empty bytes if the file can't be opened.
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the file's whole content with the given bytes.
    static void Put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsTextWrite, ANewFileIsTheOwnersAlone)
{
    // The folders don't exist yet; Write is expected to create them along with the file.
    const QString file = m_dir.filePath("new/folder/quelvo.conf");
    QString error;
    ASSERT_TRUE(TVSettingsText::Write(file, kGroup, {{"Services/SMSServerPort", 3131}}, error)) << error.toStdString();
    // No read or write bit for group or others may be set on the new file.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                               | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(kGroup + "/Services/SMSServerPort").toInt(), 3131);
}

TEST_F(SettingsTextWrite, AnUnchangedValueLeavesTheFileAlone)
{
    // 2026 is the port kRunShFile already holds, so this change alters no value.
    const QString file = m_dir.filePath("quelvo.conf");
    Put(file, kRunShFile);
    const QFileInfo before(file);
    QString error;
    ASSERT_TRUE(TVSettingsText::Write(file, kGroup, {{"Services/SMSServerPort", 2026}}, error)) << error.toStdString();
    // The bytes and the modification time must both stay the same, so Write is expected not to
    // rewrite the file at all when no value changes.
    EXPECT_EQ(Read(file), QByteArray(kRunShFile));
    EXPECT_EQ(QFileInfo(file).fileTime(QFileDevice::FileModificationTime),
              before.fileTime(QFileDevice::FileModificationTime));
}

TEST_F(SettingsTextWrite, AFileQSettingsCannotReadIsLeftToItsEditor)
{
    const QString file = m_dir.filePath("quelvo.conf");
    // The first section header lacks its closing bracket.
    const QByteArray broken = "[SOFTWARE\nQuelvo\\PC%20Vantrel\\2.5.8\\Services\\SMSServerPort=2026\n";
    Put(file, broken);
    QString error;
    // Write must refuse, name the file in its error, and leave the bytes as they were.
    EXPECT_FALSE(TVSettingsText::Write(file, kGroup, {{"Services/SMSServerPort", 3131}}, error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_EQ(Read(file), broken);
}

TEST_F(SettingsTextWrite, TheFileKeepsItsRightsAndTakesNoneFromOthers)
{
    const QString file = m_dir.filePath("quelvo.conf");
    Put(file, kRunShFile);
    // Starting from 0644, the write is expected to give 0640: the group keeps its read bit and
    // others lose theirs.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    QString error;
    ASSERT_TRUE(TVSettingsText::Write(file, kGroup, {{"Services/SMSServerPort", 3131}}, error)) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the group keeps its reading, others lose theirs";
    // A fresh file for the second case, so the first write's result doesn't carry over.
    QFile::remove(file);
    Put(file, kRunShFile);
    // A file at 0600 must stay 0600, because the write adds no rights.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    ASSERT_TRUE(TVSettingsText::Write(file, kGroup, {{"Services/SMSServerPort", 3232}}, error)) << error.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SettingsTextWrite, RootKeepsTheServicesOwnerAndGroup)
{
    // Giving a file to another owner needs root, so other users skip this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may hand a file to another owner";
    const QString file = m_dir.filePath("quelvo.conf");
    Put(file, kRunShFile);
    const QByteArray path = QFile::encodeName(file);
    // Hands the file to other ids, so a rewrite by root that took root's ownership would show in
    // the checks below.
    ASSERT_EQ(::chown(path.constData(), 1, 2), 0);
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    QString error;
    // Write must leave the owner, the group and the 0640 mode as they were.
    ASSERT_TRUE(TVSettingsText::Write(file, kGroup, {{"Services/SMSServerPort", 3131}}, error)) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(path.constData(), &info), 0);
    EXPECT_EQ(info.st_uid, 1u);
    EXPECT_EQ(info.st_gid, 2u);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

} // namespace
