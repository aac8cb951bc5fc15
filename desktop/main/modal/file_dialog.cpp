#include "desktop/main/modal/file_dialog.h"

#include "core/open_database_files.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/modal/name_only_icon_provider.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>
#include <QRegularExpression>
#include <QStringList>

namespace {
struct ScriptState {
    QQueue<QString> answers;
    FileDialog::UnansweredHandler unanswered;
    FileDialog::DialogRunner runner;
    QList<FileDialog::Call> calls;
};

ScriptState &Script()
{
    static ScriptState state;
    return state;
}

// "*.qvbk", ".qvbk" and "qvbk" all mean "qvbk".
QString BareSuffix(QString suffix)
{
    if (suffix.startsWith(QLatin1String("*.")))
        suffix.remove(0, 2);
    else if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    return suffix;
}
} // namespace

QString FileDialog::getOpenFileName(QWidget *parent, const QString &filter, const QString &caption,
                                    const QString &directory)
{
    return Ask(parent, Call{Kind::Open, caption, filter, {}}, directory);
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                                    const QString &caption, const QString &directory)
{
    return Ask(parent, Call{Kind::Save, caption, filter, defaultSuffix}, directory);
}

QString FileDialog::getDatabaseFileName(QWidget *parent, const QString &filter, const QString &caption,
                                        const QString &directory)
{
    return Ask(parent, Call{Kind::Database, caption, filter, {}}, directory);
}

QString FileDialog::Ask(QWidget *parent, const Call &call, const QString &directory)
{
    ScriptState &script = Script();
    script.calls.append(call);
    QString chosen;
    if (!script.answers.isEmpty())
        chosen = script.answers.dequeue();
    else if (script.runner || !script.unanswered)
        RunDialog(parent, call, directory, chosen);
    else
        chosen = script.unanswered(call);
    if (call.kind == Kind::Save)
        chosen = WithDefaultSuffix(chosen, call.defaultSuffix);
    // "*" typed into the name box is a pattern to the user, never the name
    // of a file to create: Qt's dialog would hand it back as "*.txt".
    if (call.kind != Kind::Open && HasWildcard(chosen)) {
        MessageBox::error(parent, QCoreApplication::translate("FileDialog",
                                                              "\"%1\" is no file name: it holds a wildcard (* or "
                                                              "?). Nothing was created; choose the file again "
                                                              "and type a name without them.")
                                      .arg(QFileInfo(chosen).fileName()));
        chosen.clear();
    }
    if (call.kind != Kind::Database && !chosen.isEmpty()) {
        const QString refusal = TVOpenDatabaseFiles::Refusal(chosen);
        if (!refusal.isEmpty()) {
            MessageBox::error(parent, refusal);
            chosen.clear();
        }
    }
    return chosen;
}

void FileDialog::RunDialog(QWidget *parent, const Call &call, const QString &directory, QString &chosen)
{
    // The provider outlives every dialog that lists files with it.
    static TVNameOnlyIconProvider names;
    // The desktop's own dialog is never asked for, not even while this one
    // is built: it would be made (and would start reading the folder) in
    // QFileDialog's constructor, before any option of this one counts.
    const bool nativeWas = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    // A file to preselect is selected only once the provider is in place:
    // the constructor would look up its type with Qt's own provider at once.
    // (A folder and the folders above it are told apart by stat alone.)
    const QFileInfo given(directory);
    const bool givenFile = !directory.isEmpty() && !given.isDir();
    QFileDialog dialog(parent, call.caption, givenFile ? given.absolutePath() : directory, QtFilter(call.filter));
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, nativeWas);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Before the event loop runs: the folder's entries reach the model (and
    // its provider) as queued events.
    dialog.setIconProvider(&names);
    if (givenFile)
        dialog.selectFile(given.fileName());
    if (call.kind == Kind::Open) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // So the overwrite question names the file that will be written.
        dialog.setDefaultSuffix(BareSuffix(call.defaultSuffix));
        // A database to connect to is named, not written.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, call.kind == Kind::Database);
    }
    const DialogRunner &runner = Script().runner;
    const int result = runner ? runner(dialog, call) : dialog.exec();
    if (result == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        chosen = dialog.selectedFiles().constFirst();
}

QString FileDialog::QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        const QString patternText = patterns.join(QLatin1Char(' '));
        // "XLS Files (*.xls)" already names its patterns; Qt reads the
        // patterns from the last parentheses, so the text is kept as it is
        // when they say the same.
        static const QRegularExpression trailing(QStringLiteral("\\(([^()]*)\\)\\s*$"));
        const QRegularExpressionMatch m = trailing.match(description);
        if (m.hasMatch() && m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' ')) ==
                                patternText.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' ')))
            entries << description;
        else
            entries << QStringLiteral("%1 (%2)").arg(description, patternText);
    }
    if (entries.isEmpty())
        return filter;
    return entries.join(QStringLiteral(";;"));
}

bool FileDialog::HasWildcard(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QString FileDialog::WithDefaultSuffix(const QString &name, const QString &defaultSuffix)
{
    const QString suffix = BareSuffix(defaultSuffix);
    if (name.isEmpty() || suffix.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QLatin1Char('.') + suffix;
}

void FileDialog::setNextFileName(const QString &path) { Script().answers.enqueue(path); }

void FileDialog::setUnansweredHandler(UnansweredHandler handler) { Script().unanswered = std::move(handler); }

void FileDialog::setDialogRunner(DialogRunner runner) { Script().runner = std::move(runner); }

int FileDialog::pendingAnswers() { return int(Script().answers.size()); }

QList<FileDialog::Call> FileDialog::calls() { return Script().calls; }

void FileDialog::reset()
{
    Script().answers.clear();
    Script().calls.clear();
}
