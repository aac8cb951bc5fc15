#include "service/daemon/systemd_unit.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemdUnit, IsNamedAfterTheVersionedServiceName)
{
    const TVSystemdUnit unit(QStringLiteral("QUELVO258"), QStringLiteral("Quelvo 2.5.8"));
    EXPECT_EQ(unit.GetUnitName(), "quelvo258.service");
}

TEST(SystemdUnit, RendersTheTemplateWithDescriptionAndCommand)
{
    const TVSystemdUnit unit(QStringLiteral("QUELVO258"), QStringLiteral("Quelvo 2.5.8"));
    const QString text = unit.Render(QStringLiteral("/opt/quelvo/bin/quelvo25"),
                                     {QStringLiteral("--config"), QStringLiteral("/etc/quelvo/site a.conf")});
    EXPECT_TRUE(text.contains("\nDescription=Quelvo 2.5.8\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nExecStart=/opt/quelvo/bin/quelvo25 --config \"/etc/quelvo/site a.conf\"\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\nType=simple\n"));
    EXPECT_TRUE(text.contains("\nWantedBy=multi-user.target\n"));
    EXPECT_FALSE(text.contains(u'@')) << "a placeholder was left: " << text.toStdString();
}

TEST(SystemdUnit, QuotesArgumentsTheWaySystemdReadsThem)
{
    struct Row {
        QString argument;
        QString quoted;
    };
    const Row rows[] = {
        {"/usr/bin/quelvo25", "/usr/bin/quelvo25"},
        {"/a b/c", "\"/a b/c\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"50%", "\"50%%\""},
        {"$HOME", "\"$$HOME\""},
        {"a;b", "\"a;b\""},
        {"", "\"\""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.argument.toStdString());
        EXPECT_EQ(TVSystemdUnit::QuoteArgument(row.argument), row.quoted);
    }
}

}  // namespace
