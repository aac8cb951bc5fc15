/*
 * Checks the TVUtil readers that copy a value from QSettings into a caller's variable only when
 * the key holds a usable value. SetUp writes an INI file in a temporary directory with a number,
 * an over-range number, text, a non-Latin name, an empty string and a list. Each test opens its
 * own QSettings on that file, enters the Services group and runs every key against a target preset
 * to a known value.
 */
#include "core/util.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {

class TVUtilSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QTemporaryDir removes the directory and the INI file when the fixture is destroyed.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("quelvo.ini");
        QSettings writer(m_path, QSettings::IniFormat);
        writer.beginGroup("Services");
        writer.setValue("SMSServerPort", 2030);
        writer.setValue("Large", "4294967295");
        writer.setValue("NotANumber", "abc");
        writer.setValue("LogFileName", QStringLiteral("\u0416urnal_LOG.txt"));
        writer.setValue("Empty", QString());
        writer.setValue("List", QStringList{"a", "b"});
        writer.endGroup();
        // sync writes the file before the status check and before any test opens a second
        // QSettings on the same path.
        writer.sync();
        ASSERT_EQ(writer.status(), QSettings::NoError);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(TVUtilSettingsTest, IntegerChangesOnlyForAPresentNumber)
{
    QSettings settings(m_path, QSettings::IniFormat);
    settings.beginGroup("Services");
    const struct {
        const char *name;
        int expected;
    } cases[] = {
        {"SMSServerPort", 2030},
        {"Large", -1}, // DWORD 0xFFFFFFFF
        {"NotANumber", 11},
        {"Missing", 11},
        {"LogFileName", 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // 11 marks an untouched target: text, missing keys and unparsable numbers must leave it as
        // it is.
        int target = 11;
        TVUtil::ReadRegistryInteger(settings, c.name, target);
        EXPECT_EQ(target, c.expected);
    }
}

TEST_F(TVUtilSettingsTest, TextKeepsTargetWhenMissingOrNotText)
{
    QSettings settings(m_path, QSettings::IniFormat);
    settings.beginGroup("Services");
    const struct {
        const char *name;
        QString expected;
    } cases[] = {
        {"LogFileName", QStringLiteral("\u0416urnal_LOG.txt")},
        {"SMSServerPort", QStringLiteral("2030")},
        {"Empty", QString()},
        {"Missing", QStringLiteral("keep")},
        {"List", QStringLiteral("keep")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The wide and narrow readers must agree: a number is read as its text, an empty string
        // replaces the target, and a list or a missing key keeps it.
        QString wide = QStringLiteral("keep");
        TVUtil::ReadRegistryWideString(settings, c.name, wide);
        EXPECT_EQ(wide, c.expected);
        QString narrow = QStringLiteral("keep");
        TVUtil::ReadRegistryString(settings, c.name, narrow);
        EXPECT_EQ(narrow, c.expected);
    }
}

} // namespace
