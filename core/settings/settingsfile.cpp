/*
 * TVSettingsLocation chooses the file. A non-empty environment variable overrides both scopes,
 * reading in user scope falls back to the system file when no user file exists, and writing takes
 * the scope's path as is. TVSettingsFile checks a file before use, prepares it for writing, and
 * ScanValues maps each key to its line, its earlier line and problems in its raw value.
 * TVSettingsValueReader reads typed values through its QSettings and, when it holds a scan,
 * refuses values whose raw text would be cut or leaves a quote open. It records refusals with
 * their line, and warnings, when those lists are set.
 */
#include "core/settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <limits>

#include <cerrno>
#include <sys/stat.h>

QString TVSettingsLocation::SystemFilePath() { return QStringLiteral("/etc/quelvo/quelvo.conf"); }

QString TVSettingsLocation::UserFilePath()
{
    // An empty standard location falls back to ".config" in the home folder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/quelvo/quelvo.conf");
}

QString TVSettingsLocation::PathForReading(TVSettingsScope scope)
{
    // A non-empty variable wins without any check that the file exists.
    const QString fromEnvironment = qEnvironmentVariable(EnvironmentVariable());
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (scope == TVSettingsScope::User) {
        const QString user = UserFilePath();
        // The user file is read only when it exists; otherwise a user without its own file reads
        // the system file.
        if (QFileInfo::exists(user))
            return user;
    }
    return SystemFilePath();
}

QString TVSettingsLocation::PathForWriting(TVSettingsScope scope)
{
    const QString fromEnvironment = qEnvironmentVariable(EnvironmentVariable());
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Existence is not checked here, so a first write in user scope creates the user file.
    return scope == TVSettingsScope::User ? UserFilePath() : SystemFilePath();
}

bool TVSettingsValueReader::ToInteger(const QVariant &value, int &target)
{
    switch (value.typeId()) {
    case QMetaType::Int:
        target = value.toInt();
        return true;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // Only base 10 is read, after trimming. "-5" stays -5, "4294967295" passes and becomes -1
        // through the unsigned cast, and "4294967296" is refused.
        const qlonglong number = text.toLongLong(&ok, 10);
        if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<quint32>::max())
            return false;
        target = static_cast<qint32>(static_cast<quint32>(number));
        return true;
    }
    default:
        // Lists, byte arrays, @Variant values of other types: not an integer.
        return false;
    }
}

bool TVSettingsValueReader::ToText(const QVariant &value, QString &target)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        target = value.toString();
        return true;
    case QMetaType::QStringList:
        // QSettings splits an unquoted value at its commas; put them back so a
        // hand-written "LogFileName=a,b.txt" still reads as one text.
        target = value.toStringList().join(u',');
        return true;
    default:
        return false;
    }
}

QString TVSettingsRefusal::Describe() const
{
    const QString where = line > 0 ? QStringLiteral("%1 (line %2)").arg(key).arg(line) : key;
    return where + QStringLiteral(": ") + reason;
}

void TVSettingsValueReader::Refuse(const QString &name, const QString &reason) const
{
    // Without a refusals list this does nothing. The line comes from the scan only when the scan
    // holds the full key.
    if (!m_refusals)
        return;
    const QString key = FullKey(name);
    TVSettingsRefusal refusal{key, 0, reason};
    if (m_scan) {
        const auto it = m_scan->constFind(key);
        if (it != m_scan->constEnd())
            refusal.line = it->line;
    }
    m_refusals->append(refusal);
}

bool TVSettingsValueReader::CheckRawText(const QString &name, bool text) const
{
    if (!m_scan)
        return true;
    const auto it = m_scan->constFind(FullKey(name));
    // A number followed by "; comment" reads whole; only text is cut.
    const bool cut = text && it != m_scan->constEnd() && it->cut;
    // A key the scan lacks passes unchecked. An open quote is refused for numbers and texts alike.
    if (it == m_scan->constEnd() || (!cut && !it->unbalancedQuote))
        return true;
    const QString reason = !cut ? QStringLiteral("the value opens a double quote that is never closed")
        : it->cutAfterQuote
        ? QStringLiteral("the value holds a \";\" after a double quote that ended the quoted text early, so it would be "
                         "cut there; inside the quotes write \\\" for a double quote")
        : QStringLiteral("the value holds an unquoted \";\" and would be cut there; enclose it in double quotes");
    if (m_warnings)
        m_warnings->append(QStringLiteral("%1: %2. Value ignored.").arg(FullKey(name), reason));
    Refuse(name, reason);
    return false;
}

bool TVSettingsValueReader::ReadInteger(const QString &name, int &target) const
{
    // An absent key returns false without a refusal, so the caller keeps its default. The raw text
    // is checked before any conversion.
    if (!m_settings.contains(name))
        return false;
    if (!CheckRawText(name, false))
        return false;
    if (ToInteger(m_settings.value(name), target))
        return true;
    Refuse(name, QStringLiteral("not a whole number"));
    return false;
}

bool TVSettingsValueReader::ReadFlag(const QString &name, bool &target) const
{
    int number = 0;
    if (!ReadInteger(name, number))
        return false;
    // Any non-zero number reads as true.
    target = number != 0;
    return true;
}

QString TVSettingsValueReader::FullKey(const QString &name) const
{
    // The QSettings' current group is prefixed so the result matches the full keys ScanValues
    // builds.
    const QString group = m_settings.group();
    return group.isEmpty() ? name : group + u'/' + name;
}

bool TVSettingsValueReader::ReadText(const QString &name, QString &target) const
{
    if (!m_settings.contains(name))
        return false;
    if (!CheckRawText(name, true))
        return false;
    if (ToText(m_settings.value(name), target))
        return true;
    Refuse(name, QStringLiteral("not a text value"));
    return false;
}

TVSettingsFile::Status TVSettingsFile::CheckReadable(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists()) {
        // Only a file that is not there is missing: one behind a folder this
        // user may not enter may well be there.
        struct stat status {};
        // Any other stat failure, or a stat that succeeds, counts as an access error.
        const bool absent = ::stat(QFile::encodeName(fileName).constData(), &status) != 0
            && (errno == ENOENT || errno == ENOTDIR);
        return absent ? Status::Missing : Status::AccessError;
    }
    if (!info.isFile() || !info.isReadable())
        return Status::AccessError;
    // Opening the file proves it can be read; QSettings then tells a format error apart.
    QFile probe(fileName);
    if (!probe.open(QIODevice::ReadOnly))
        return Status::AccessError;
    probe.close();
    const QSettings settings(fileName, QSettings::IniFormat);
    switch (settings.status()) {
    case QSettings::NoError:
        return Status::Ok;
    case QSettings::AccessError:
        return Status::AccessError;
    case QSettings::FormatError:
        return Status::FormatError;
    }
    // Reached only for a status value not listed above.
    return Status::AccessError;
}

TVSettingsFile::Status TVSettingsFile::PrepareForWriting(const QString &fileName, QString *errorText)
{
    const QFileInfo info(fileName);
    // The folder comes first. An existing path that is not a file is refused. A new file is
    // created empty with owner rights, and NewOnly fails if the file appears in the meantime.
    if (!QDir().mkpath(info.absolutePath())) {
        if (errorText)
            *errorText = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        return Status::AccessError;
    }
    if (info.exists()) {
        if (!info.isFile()) {
            if (errorText)
                *errorText = QStringLiteral("%1 is not a file").arg(fileName);
            return Status::AccessError;
        }
        return Status::Ok;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (errorText)
            *errorText = QStringLiteral("cannot create %1: %2").arg(fileName, file.errorString());
        return Status::AccessError;
    }
    file.close();
    return Status::Ok;
}

namespace {

// Key or section text as QSettings writes it: "%XX" escapes and "\" for "/".
QString decodeIniName(const QString &raw)
{
    // "%XX" byte escapes are decoded and the bytes read as UTF-8, then every "\" becomes "/".
    QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(raw.trimmed().toUtf8()));
    name.replace(u'\\', u'/');
    return name;
}

// What the raw value text holds: an unquoted ";" after unquoted text (the
// value is cut there), or a double quote that is never closed.
TVSettingsLine inspectValue(QStringView value)
{
    TVSettingsLine result;
    bool inQuotes = false;
    bool quoted = false;
    bool unquotedText = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        if (inQuotes) {
            if (ch == u'\\')
                ++i; // escaped character inside quotes
            else if (ch == u'"')
                inQuotes = false;
            continue;
        }
        if (ch == u'"') {
            inQuotes = true;
            quoted = true;
        } else if (ch == u';') {
            // "a;b" is cut, "\"a;b\"" is not, "\"a\"b;c" is cut after a quote, and "; note" alone
            // is a comment.
            result.cut = unquotedText;
            result.cutAfterQuote = unquotedText && quoted;
            return result; // the rest is a comment
        } else if (!ch.isSpace()) {
            unquotedText = true;
        }
    }
    // An open quote is noted only when no ";" ended the scan first.
    result.unbalancedQuote = inQuotes;
    return result;
}

} // namespace

TVSettingsScan TVSettingsFile::ScanValues(const QString &fileName)
{
    TVSettingsScan scan;
    QFile file(fileName);
    // A file that cannot be opened yields an empty scan.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return scan;
    QString section;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString line = lines[number].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            section = decodeIniName(line.mid(1, close < 0 ? -1 : close - 1));
            if (section.compare(u"General", Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        TVSettingsLine entry = inspectValue(QStringView(line).mid(eq + 1));
        // Line numbers start at 1, as an editor shows them.
        entry.line = int(number + 1);
        const QString key = decodeIniName(line.left(eq));
        const QString fullKey = section.isEmpty() ? key : section + u'/' + key;
        const auto earlier = scan.constFind(fullKey);
        if (earlier != scan.constEnd())
            entry.earlierLine = earlier->earlierLine ? earlier->earlierLine : earlier->line;
        scan.insert(fullKey, entry);
    }
    return scan;
}

bool TVSettingsFile::RestrictPermissions(const QString &fileName)
{
    QFile file(fileName);
    const QFileDevice::Permissions now = file.permissions();
    const QFileDevice::Permissions allowed = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ReadGroup;
    // Rights are only removed, never added: 0644 becomes 0640, and 0600 stays.
    const QFileDevice::Permissions wanted = now & allowed;
    if (wanted == now)
        return true;
    return file.setPermissions(wanted);
}

QString TVSettingsFile::StatusText(Status status)
{
    switch (status) {
    case Status::Ok:
        return QStringLiteral("no error");
    case Status::Missing:
        return QStringLiteral("settings file not found");
    case Status::AccessError:
        return QStringLiteral("settings file not accessible");
    case Status::FormatError:
        return QStringLiteral("settings file malformed");
    }
    // Reached only for a status value outside the four listed.
    return QString();
}
