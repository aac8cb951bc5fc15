/*
 * Tests the layer rules in two ways: against this project's README and root, and against a small
 * table (kReadme) with a temporary tree built per case. Each parameterised case writes one file
 * and adds a build folder whose generated file breaks the rules. It then asserts how many findings
 * Check returns, plus the file and reason of the first. Two more tests show ReadTable returning
 * nothing with an error for a missing heading and for a row naming an unknown folder.
 */
#include "layers/layer_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

// An unreadable file gives an empty string, which ReadTable then rejects as having no heading.
QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString Describe(const QList<LayerRules::Finding> &findings)
{
    QStringList lines;
    for (const LayerRules::Finding &finding : findings)
        lines << finding.ToText();
    return lines.join(u'\n');
}

// The rule the project keeps: the README's table holds for every file.
TEST(LayerRules, TheSourceTreeKeepsTheLayersOfTheReadme)
{
    // QUELVO_SOURCE_DIR must expand to a string literal naming the project root.
    const QString root = QStringLiteral(QUELVO_SOURCE_DIR);
    QString error;
    const auto layers = LayerRules::ReadTable(ReadText(root + QStringLiteral("/README.md")), &error);
    // On failure, ASSERT stops the test before *layers is read.
    ASSERT_TRUE(layers) << error.toStdString();
    // The table is read, not assumed: its bottom and top rows are there.
    const auto has = [&](const QString &folder) {
        return std::any_of(layers->begin(), layers->end(),
                           [&](const LayerRules::Layer &layer) { return layer.folder == folder; });
    };
    EXPECT_TRUE(has(QStringLiteral("core/")));
    EXPECT_TRUE(has(QStringLiteral("desktop/app/")));

    const QList<LayerRules::Finding> findings = LayerRules::Check(root, *layers);
    EXPECT_TRUE(findings.isEmpty()) << Describe(findings).toStdString();
}

// A small tree with a small table, to show what the check lets through and
// what it refuses.
const char kReadme[] = R"(# Project

### Layers and their libraries

Text before the table.

| layer | library | may use |
|---|---|---|
| `core/` | `lib_core` | Qt only |
| `store/` | `lib_store` | core |
| `engine/` | `lib_engine` | store, core |
| `desktop/main/` | `lib_main` | engine (the in-process engine only), store, core |
| `desktop/dialogs/` | `lib_dialogs` | desktop/main, store, core |

Text after the table.
)";

// why is compared only when findings is above zero, and then only with the first finding.
struct CheckCase {
    const char *name;
    const char *file;     // written under the root
    const char *text;     // its contents
    int findings;         // how many the check reports
    const char *why;      // the reason of the first, when there is one
};

// gtest uses this overload to name a failing case by its name instead of dumping its bytes.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class LayerCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(LayerCheckTest, FindsWhatTheTableForbids)
{
    const CheckCase &c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.filePath(QString::fromLatin1(c.file));
    // Creates the file's parent folders, e.g. "desktop/main" for "desktop/main/window.cpp".
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.text);
    file.close();
    // A build tree inside the source tree holds generated sources that
    // include whatever they like; it is no part of the layers.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("build/store"))));
    QFile cache(root.filePath(QStringLiteral("build/CMakeCache.txt")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.close();
    // The top folder "build" is no row. Without the CMakeCache.txt check, this file would add a
    // finding to every case, including those expecting none.
    QFile generated(root.filePath(QStringLiteral("build/store/moc.cpp")));
    ASSERT_TRUE(generated.open(QIODevice::WriteOnly));
    generated.write("#include \"desktop/dialogs/form.h\"\n");
    generated.close();

    QString error;
    const auto layers = LayerRules::ReadTable(QString::fromLatin1(kReadme), &error);
    ASSERT_TRUE(layers) << error.toStdString();
    const QList<LayerRules::Finding> findings = LayerRules::Check(root.path(), *layers);
    // ASSERT keeps first() from being called on an empty list.
    ASSERT_EQ(findings.size(), c.findings) << Describe(findings).toStdString();
    if (c.findings > 0) {
        EXPECT_EQ(findings.first().file, QString::fromLatin1(c.file));
        EXPECT_EQ(findings.first().why, QString::fromLatin1(c.why));
    }
}

// Traced through kReadme: "desktop/loose.cpp" finds no layer because only "desktop/main/" and
// "desktop/dialogs/" are rows. "engine/gateway/engine.h" is allowed from desktop/main because the
// bracket remark is dropped. "tests/engine/fake.h" has no layer but its first segment is a free
// folder, so it is refused. A file under "tests" is never read at all. The lambda names each case
// by its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerCheckTest,
    testing::Values(
        CheckCase{"store_including_the_desktop_is_refused", "store/adapter.cpp",
                  "#include \"store/adapter.h\"\n#include \"desktop/main/window.h\"\n", 1,
                  "store/ may not use desktop/main/"},
        CheckCase{"the_main_window_including_a_dialog_is_refused", "desktop/main/window.cpp",
                  "#include \"desktop/dialogs/register.h\"\n", 1, "desktop/main/ may not use desktop/dialogs/"},
        CheckCase{"a_dialog_including_the_main_window_is_allowed", "desktop/dialogs/form.cpp",
                  "#include \"desktop/main/window.h\"\n#include \"core/base.h\"\n", 0, ""},
        CheckCase{"a_remark_in_brackets_still_names_the_layer", "desktop/main/runner.cpp",
                  "#include \"engine/gateway/engine.h\"\n", 0, ""},
        CheckCase{"core_uses_nothing_of_the_project", "core/base.cpp", "#include \"store/db.h\"\n", 1,
                  "core/ may not use store/"},
        CheckCase{"a_sub_folder_includes_its_own_layer", "engine/modem/device.cpp",
                  "#include \"engine/gateway/step.h\"\n#  include \"store/db.h\"\n", 0, ""},
        CheckCase{"system_and_generated_headers_pass", "desktop/dialogs/form.cpp",
                  "#include <QString>\n#include \"ui_form.h\"\n#include \"form.moc\"\n", 0, ""},
        CheckCase{"a_layer_reaching_into_the_tests_is_refused", "engine/device.cpp",
                  "#include \"tests/engine/fake.h\"\n", 1, "includes a folder that is no layer"},
        CheckCase{"a_source_folder_missing_from_the_table_is_refused", "desktop/loose.cpp", "int x;\n", 1,
                  "source file in a folder the layer table does not list"},
        CheckCase{"the_tests_include_every_layer", "tests/store/adapter_test.cpp",
                  "#include \"desktop/dialogs/form.h\"\n", 0, ""},
        CheckCase{"an_include_in_a_comment_line_is_no_include", "store/adapter.cpp",
                  "// #include \"desktop/main/window.h\"\n", 0, ""}),
    [](const testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

TEST(LayerRules, AReadmeWithoutTheTableFailsLoudly)
{
    QString error;
    EXPECT_FALSE(LayerRules::ReadTable(QStringLiteral("# Project\n\nNo layers here.\n"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The replacement hits only the engine row, turning its cell into "storage, core". FoldersOf makes
// that "storage/", which no row has, so the error names it with its slash.
TEST(LayerRules, ATableNamingAnUnknownLayerFailsLoudly)
{
    QString readme = QString::fromLatin1(kReadme);
    readme.replace(QStringLiteral("| store, core |"), QStringLiteral("| storage, core |"));
    QString error;
    EXPECT_FALSE(LayerRules::ReadTable(readme, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("storage/"))) << error.toStdString();
}

} // namespace
