/*
 * Writes "Services" values of the program settings into the daemon's settings file. When this user
 * can write it, the values go in directly through TVSettingsText. Otherwise they are written to a
 * temporary file, and a helper program is run as root through pkexec by the TVCommandRunner child.
 * RunHelper is that helper's side: it reads the temporary file, refuses any key outside the
 * services group or not among the known keys, and writes the rest with the same Write.
 */
#include "desktop/dialogs/settings/services_file_writer.h"

#include "core/settings/programsettings.h"
#include "desktop/dialogs/common/command_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kHelperName = QStringLiteral("corvane_services");
const QString kFromOption = QStringLiteral("--from");
const QString kIntoOption = QStringLiteral("--into");

} // namespace

TVServicesFileWriter::TVServicesFileWriter(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_runner(new TVCommandRunner(this))
{
}

TVServicesFileWriter::Options TVServicesFileWriter::DefaultOptions()
{
    Options options;
    // The helper is looked for beside the running executable first, then on PATH. Failing both,
    // the bare name is kept and is looked up again when WriteAsAdministrator runs.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(kHelperName);
    if (QFileInfo(beside).isExecutable()) {
        options.helperProgram = beside;
    } else {
        const QString onPath = QStandardPaths::findExecutable(kHelperName);
        options.helperProgram = onPath.isEmpty() ? kHelperName : onPath;
    }
    return options;
}

QString TVServicesFileWriter::DaemonFile() { return TVSettingsLocation::PathForWriting(TVSettingsScope::System); }

QString TVServicesFileWriter::OwnFile(const TVProgramSettings_Vantrel20 &settings)
{
    return TVSettingsLocation::PathForWriting(settings.GetScope());
}

bool TVServicesFileWriter::CanWrite(const QString &file)
{
    // An existing path must be a regular file this user can both read and write; a folder of that
    // name fails.
    const QFileInfo info(file);
    if (info.exists())
        return info.isFile() && info.isReadable() && info.isWritable();
    // The nearest folder that exists must take the new folders and file.
    QString folder = info.absolutePath();
    // Walks up until a path exists: for /a/b/c.conf with only /a present, it checks /a/b, then /a.
    // Reaching the root, whose parent is itself, without finding one gives false.
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return false;
        folder = parent;
    }
    const QFileInfo existing(folder);
    return existing.isDir() && existing.isWritable();
}

// A default-constructed settings object supplies the group name, so the group does not depend on
// any loaded settings.
QString TVServicesFileWriter::Group() { return TVProgramSettings_Vantrel20().GetSettingsGroup(); }

bool TVServicesFileWriter::Write(const QList<TVSettingsChange> &values, const QString &file, QString &error)
{
    return TVSettingsText::Write(file, Group(), values, error);
}

void TVServicesFileWriter::WriteAsAdministrator(const QList<TVSettingsChange> &values, const QString &file, Done done)
{
    // The temporary folder is held by a shared pointer that the completion lambda also captures,
    // so the folder and the file in it outlive this call until the helper has finished.
    auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid()) {
        done(false, tr("No temporary folder for the settings: %1").arg(folder->errorString()));
        return;
    }
    // The values alone: the helper takes what the file holds.
    const QString source = folder->filePath(QStringLiteral("services.conf"));
    QString error;
    if (!TVSettingsText::Write(source, Group(), values, error)) {
        done(false, error);
        return;
    }
    // pkexec runs only programs named by their full path.
    const QString helper = QFileInfo(m_options.helperProgram).isAbsolute()
                               ? m_options.helperProgram
                               : QStandardPaths::findExecutable(m_options.helperProgram);
    m_runner->Run(m_options.pkexec,
                  {helper.isEmpty() ? m_options.helperProgram : helper, kFromOption, source, kIntoOption, file},
                  m_options.timeout, [folder, done](bool ok, const QString &, const QString &error) {
                      // The temporary file goes with the last reference.
                      done(ok, error);
                  });
}

int TVServicesFileWriter::RunHelper(const QStringList &arguments, QString &error)
{
    QString from;
    QString into;
    // Each option takes the argument after it. The i + 1 < size bound keeps a trailing option
    // without a value from reading past the end. When an option is given twice, the later one
    // wins.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == kFromOption)
            from = arguments.at(++i);
        else if (arguments.at(i) == kIntoOption)
            into = arguments.at(++i);
    }
    if (from.isEmpty() || into.isEmpty()) {
        error = QStringLiteral("usage: %1 --from FILE --into FILE").arg(kHelperName);
        // Exit code 2 marks a usage error, 1 any failure to read, check or write, and 0 success.
        return 2;
    }
    if (TVSettingsFile::CheckReadable(from) != TVSettingsFile::Status::Ok) {
        error = QStringLiteral("cannot read %1").arg(from);
        return 1;
    }
    QSettings source(from, QSettings::IniFormat);
    source.beginGroup(Group());
    const QStringList known = TVProgramSettings_Vantrel20::KnownKeys();
    const QString services = TVProgramSettings_Vantrel20::ServicesGroupName() + u'/';
    QList<TVSettingsChange> values;
    // allKeys gives keys relative to the group opened above, so they compare directly with
    // ServicesGroupName() plus '/' as the prefix and with KnownKeys.
    for (const QString &key : source.allKeys()) {
        // Run as root: nothing but the daemon's own values.
        if (!key.startsWith(services) || !known.contains(key)) {
            error = QStringLiteral("%1 is not a setting of the SMS service").arg(key);
            return 1;
        }
        QString text;
        TVSettingsValueReader::ToText(source.value(key), text);
        values.append({key, text});
    }
    // A source with no keys in the group is refused too, so an empty or wrongly grouped file never
    // reaches Write.
    if (values.isEmpty()) {
        error = QStringLiteral("%1 holds no settings of the SMS service").arg(from);
        return 1;
    }
    if (!Write(values, into, error))
        return 1;
    return 0;
}
