// Values the settings reader cannot take are refused with their line, so a
// strict reader (the daemon) can name them instead of running on a default.

#include "core/settings/programsettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct RefusalCase {
    const char *name;
    const char *servicesLine;  // written as line 3 of the file
    const char *key;           // empty: the value is taken
    const char *reason;
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class SettingsRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SettingsRefusal, NamesTheKeyAndItsLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("; hand-written\n[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\");
    file.write(GetParam().servicesLine);
    file.write("\nServices\\LogFileName=/var/log/quelvo/quelvo.log\n");
    file.close();

    TVProgramSettings_Vantrel20 settings;
    ASSERT_TRUE(settings.Load(path)) << settings.GetLastErrorText().toStdString();
    const QList<TVSettingsRefusal> refusals = settings.GetLoadRefusals();
    if (*GetParam().key == '\0') {
        EXPECT_TRUE(refusals.isEmpty()) << refusals.value(0).Describe().toStdString();
        return;
    }
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_EQ(refusals[0].key, QStringLiteral("SOFTWARE/Quelvo/PC Vantrel/2.5.8/Services/") + QLatin1String(GetParam().key));
    EXPECT_EQ(refusals[0].line, 3);
    EXPECT_TRUE(refusals[0].reason.contains(QLatin1String(GetParam().reason))) << refusals[0].reason.toStdString();
    EXPECT_TRUE(refusals[0].Describe().contains(QStringLiteral("(line 3)")));
    // The secret in the refused value is never repeated.
    EXPECT_FALSE(refusals[0].Describe().contains(QStringLiteral("secret")));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SettingsRefusal,
    ::testing::Values(
        RefusalCase{"UnquotedSemicolonInAPassword", "ConnectPassword=my;secret", "ConnectPassword", "unquoted \";\""},
        RefusalCase{"UnquotedSemicolonInAConnectionString",
                    "DBConnectionString=Driver=QPSQL;Host=db;Password=secret", "DBConnectionString", "unquoted \";\""},
        RefusalCase{"UnbalancedQuote", "DBConnectionString=\"Driver=QSQLITE;Database=/x.db", "DBConnectionString",
                    "never closed"},
        RefusalCase{"NumberThatIsNone", "SMSServerPort=twenty", "SMSServerPort", "not a whole number"},
        // The inner quote of Password="..." closed the value's quotes: the
        // fix is \", not more quotes.
        RefusalCase{"SemicolonAfterAQuoteInsideAQuotedValue",
                    "DBConnectionString=\"Driver=QPSQL;Database=q;Password=\"pa;secret\"\"", "DBConnectionString",
                    "inside the quotes write \\\" for a double quote"},
        RefusalCase{"EscapedQuotesInsideAQuotedValueAreTaken",
                    "DBConnectionString=\"Driver=QPSQL;Database=q;Password=\\\"pa;secret\\\"\"", "", ""},
        RefusalCase{"QuotedSemicolonIsTaken", "ConnectPassword=\"my;secret\"", "", ""},
        RefusalCase{"CommentAfterANumberIsTaken", "SMSServerPort=2100 ; the usual port", "", ""},
        RefusalCase{"CommentAfterAQuotedValueIsTaken", "ConnectPassword=\"secret\" ; chosen today", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
