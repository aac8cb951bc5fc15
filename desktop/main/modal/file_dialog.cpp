#include "desktop/main/modal/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>
#include <QRegularExpression>
#include <QStringList>

namespace {
struct ScriptState {
    QQueue<QString> answers;
    FileDialog::UnansweredHandler unanswered;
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

QString FileDialog::Ask(QWidget *parent, const Call &call, const QString &directory)
{
    ScriptState &script = Script();
    script.calls.append(call);
    QString chosen;
    if (!script.answers.isEmpty()) {
        chosen = script.answers.dequeue();
    } else if (script.unanswered) {
        chosen = script.unanswered(call);
    } else {
        QFileDialog dialog(parent, call.caption, directory, QtFilter(call.filter));
        if (call.kind == Kind::Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // So the overwrite question names the file that will be written.
            dialog.setDefaultSuffix(BareSuffix(call.defaultSuffix));
        } else {
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (call.kind == Kind::Save)
        chosen = WithDefaultSuffix(chosen, call.defaultSuffix);
    return chosen;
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

QString FileDialog::WithDefaultSuffix(const QString &name, const QString &defaultSuffix)
{
    const QString suffix = BareSuffix(defaultSuffix);
    if (name.isEmpty() || suffix.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QLatin1Char('.') + suffix;
}

void FileDialog::setNextFileName(const QString &path) { Script().answers.enqueue(path); }

void FileDialog::setUnansweredHandler(UnansweredHandler handler) { Script().unanswered = std::move(handler); }

int FileDialog::pendingAnswers() { return int(Script().answers.size()); }

QList<FileDialog::Call> FileDialog::calls() { return Script().calls; }

void FileDialog::reset()
{
    Script().answers.clear();
    Script().calls.clear();
}
