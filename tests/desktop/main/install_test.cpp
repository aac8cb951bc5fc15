// The installed program must appear in the desktop's application menu: the
// binary, a .desktop entry that starts it, and the icon that entry names.

#include "scratch_install.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Collects key/value pairs only from the [Desktop Entry] group. Lines outside it, lines starting
// with '#' and lines with no key before '=' are skipped. A repeated key keeps its last value,
// because QHash::insert replaces. If the file cannot be opened, the hash comes back empty, and the
// test reads that as no entry installed.
QHash<QString, QString> ReadDesktopEntry(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Every group header resets the flag, so keys from a later group such as an action
            // group are not mixed into the entry.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 rejects both a line without '=' (indexOf gives -1) and a line like "=x" whose key
        // would be empty.
        if (inEntry && eq > 0 && !line.startsWith(QLatin1Char('#')))
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

TEST(DesktopInstallTest, InstallsTheProgramWithAMenuEntryAndItsIcon)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // The build tree is installed under the temporary prefix, with a separate scratch directory;
    // on a non-zero exit the install's output is printed.
    const ScratchInstallResult install = InstallTreeInto(QStringLiteral(QUELVO_CMAKE_COMMAND),
                                                         QStringLiteral(QUELVO_BINARY_DIR), prefix.path(), scratch.path());
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

    const QFileInfo program(prefix.filePath(QStringLiteral("bin/corvane")));
    EXPECT_TRUE(program.isFile() && program.isExecutable());

    const QHash<QString, QString> entry =
        ReadDesktopEntry(prefix.filePath(QStringLiteral("share/applications/corvane.desktop")));
    ASSERT_FALSE(entry.isEmpty()) << "no [Desktop Entry] installed";
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_FALSE(entry.value(QStringLiteral("Name")).isEmpty());
    // Only the first space-separated word of Exec is compared, so "corvane %U" passes against the
    // installed file name "corvane", while an absolute path there would fail.
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0), program.fileName());
    // The Categories value must be a list closed by ';', for example "Network;Utility;".
    EXPECT_TRUE(entry.value(QStringLiteral("Categories")).endsWith(QLatin1Char(';')));

    const QString iconName = entry.value(QStringLiteral("Icon"));
    ASSERT_FALSE(iconName.isEmpty());
    // The name given by Icon is resolved as a scalable SVG in the hicolor theme under the same
    // prefix, so the entry and the icon must agree on the name.
    QFile icon(prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(iconName)));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly)) << "icon " << iconName.toStdString() << " not installed";
    QXmlStreamReader svg(&icon);
    // The first element must be the svg root; reading on to the end makes any XML error later in
    // the file show in hasError().
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QLatin1String("svg"));
    while (!svg.atEnd())
        svg.readNext();
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
}

} // namespace
