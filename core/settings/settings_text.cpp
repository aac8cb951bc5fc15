/*
 * Apply splits the raw bytes into lines that keep their own line ends and walks them once. It
 * tracks the current section, decodes names the way QSettings does, and rewrites the value of each
 * line whose full key equals group plus a change's path. Changes never found are added after the
 * last value of the most specific section holding the group, or in a new section at the end.
 * KeyText and ValueText produce the escaped bytes, and ReadsBack confirms through QSettings that
 * each value reads back. Write reads the file, applies the changes, checks them on a temporary
 * copy, then renames a replacement over the file, or overwrites it in place when the folder
 * refuses a new file.
 */
#include "core/settings/settings_text.h"

#include "core/settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A key or section name as QSettings reads it: trimmed, "%XX" and "%UXXXX"
// escapes decoded, "\" standing for "/".
QString DecodeName(const QByteArray &raw)
{
    // Trimming happens before decoding, so blanks around the name are dropped while blanks written
    // as "%20" survive.
    const QString decoded = QString::fromUtf8(raw.trimmed());
    const qsizetype size = decoded.size();
    QString name;
    name.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar ch = decoded.at(i);
        if (ch == u'\\') {
            name += u'/';
            ++i;
            continue;
        }
        // A "%" as the last character has no digits after it and is kept as it is.
        if (ch != u'%' || i == size - 1) {
            name += ch;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        // "%U00e9" reads four hex digits and "%20" reads two; in the long form first moves past
        // the "U".
        if (decoded.at(first) == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        // With too few characters left or a non-hex digit, ok stays false. Only the "%" is copied,
        // and the characters after it are handled on their own in the next rounds.
        const ushort code = first + digits > size ? 0 : QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            name += u'%';
            ++i;
            continue;
        }
        name += QChar(code);
        i = first + digits;
    }
    return name;
}

bool IsHexDigit(char16_t ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

struct Line {
    QByteArray text;  // without its line end
    QByteArray end;   // "\n", "\r\n" or nothing (the last line)
};

// Only "\n" ends a line, and a "\r" right before it moves into end. A text ending in "\n" yields
// no empty last line, so joining each text with its end rebuilds the input byte for byte.
QList<Line> SplitLines(const QByteArray &text)
{
    QList<Line> lines;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype newline = text.indexOf('\n', from);
        Line line;
        if (newline < 0) {
            line.text = text.mid(from);
            from = text.size();
        } else {
            line.text = text.mid(from, newline - from);
            line.end = "\n";
            from = newline + 1;
        }
        if (line.text.endsWith('\r') && !line.end.isEmpty()) {
            line.text.chop(1);
            line.end = "\r\n";
        }
        lines.append(line);
    }
    return lines;
}

// Where the value of a "key=value" line ends and a comment after it begins:
// the first ";" outside double quotes that follows a blank. A ";" right
// after the value's text is no comment but a value cut short (a hand-written
// connection string without quotes): it goes with the old value.
qsizetype CommentStart(const QByteArray &value)
{
    // For "5 ; port" the result is 1, where the blanks before ";" start, so the kept comment keeps
    // its blanks. For "a;b" the result is -1, and the whole rest is replaced.
    bool inQuotes = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char ch = value.at(i);
        if (inQuotes) {
            // A backslash skips the next byte, so an escaped quote does not end the quoted text.
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inQuotes = false;
            continue;
        }
        if (ch == '"') {
            inQuotes = true;
        } else if (ch == ';') {
            // Only the first unquoted ";" decides: without a blank or tab right before it, the
            // search ends with -1.
            if (i > 0 && (value.at(i - 1) == ' ' || value.at(i - 1) == '\t')) {
                qsizetype start = i;
                while (start > 0 && (value.at(start - 1) == ' ' || value.at(start - 1) == '\t'))
                    --start;
                return start;
            }
            return -1;
        }
    }
    return -1;
}

// lastValue is the last "key=" line seen under this header. It is the insertion point for keys the
// file lacks.
struct Section {
    QString name;          // decoded; empty for the lines before any section and [General]
    qsizetype header = -1; // its header line; -1 for the lines before any section
    qsizetype lastValue = -1;
};

QString FullKey(const QString &section, const QString &key)
{
    return section.isEmpty() ? key : section + u'/' + key;
}

} // namespace

// "PC Vantrel/2.5.8" gives "PC%20Vantrel\2.5.8". Codes up to 0xFF take "%" and two upper-case hex
// digits, and larger ones take "%U" and four, the forms DecodeName turns back.
QByteArray TVSettingsText::KeyText(const QString &path)
{
    QByteArray text;
    for (const QChar ch : path) {
        const char16_t code = ch.unicode();
        if (code == u'/') {
            text += '\\';
        } else if ((code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') || (code >= u'0' && code <= u'9')
                   || code == u'_' || code == u'-' || code == u'.') {
            text += char(code);
        } else if (code <= 0xFF) {
            text += '%' + QByteArray::number(code, 16).rightJustified(2, '0').toUpper();
        } else {
            text += "%U" + QByteArray::number(code, 16).rightJustified(4, '0').toUpper();
        }
    }
    return text;
}

QByteArray TVSettingsText::ValueText(const QVariant &value)
{
    // Whole numbers and flags are written bare; every other type goes through its text form and
    // the escaping below.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString().toUtf8();
    case QMetaType::Bool:
        return value.toBool() ? "1" : "0";
    default:
        break;
    }
    QString text = value.toString();
    // QSettings reads a text that starts with "@" as a typed value unless
    // the "@" is doubled.
    if (text.startsWith(u'@'))
        text.prepend(u'@');
    // The characters tested in the loop also force quotes, which wrap the whole escaped text at
    // the end.
    bool quotes = text.startsWith(u' ') || text.endsWith(u' ');
    QString escaped;
    escaped.reserve(text.size() + 8);
    bool escapeNextIfDigit = false;
    for (const QChar ch : std::as_const(text)) {
        const char16_t code = ch.unicode();
        if (code == u';' || code == u',' || code == u'=' || code == u'"' || code == u'\\')
            quotes = true;
        if (escapeNextIfDigit && IsHexDigit(code)) {
            // "\x1f" followed by a hex digit would read as one longer escape.
            escaped += QStringLiteral("\\x") + QString::number(code, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (code) {
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        case u'"':
        case u'\\':
            escaped += u'\\';
            escaped += ch;
            break;
        default:
            // Other control characters and DEL become "\x" plus their unpadded hex code, so 0x01
            // becomes "\x1". The flag then escapes each following hex digit as well: "\x01" then
            // "a" gives "\x1\x61".
            if (code <= 0x1F || code == 0x7F) {
                escaped += QStringLiteral("\\x") + QString::number(code, 16);
                escapeNextIfDigit = true;
            } else {
                escaped += ch;
            }
        }
    }
    const QByteArray bytes = escaped.toUtf8();
    return quotes ? '"' + bytes + '"' : bytes;
}

QByteArray TVSettingsText::Apply(const QByteArray &text, const QString &group, const QList<TVSettingsChange> &changes)
{
    // sections starts with a headerless entry that stands for the lines above the first "[...]",
    // so key lines there are tracked too.
    QList<Line> lines = SplitLines(text);
    QList<Section> sections{Section{}};
    // A change met on several lines, such as a repeated key, is rewritten on each of them; found
    // only records that at least one line matched.
    QList<bool> found(changes.size(), false);

    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray trimmed = lines[n].text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
            continue;
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            Section section;
            // A "[" without "]" takes the rest of the line as its name. "[General]" in any case
            // maps to the empty name, the top level.
            section.name = DecodeName(trimmed.mid(1, close < 0 ? -1 : close - 1));
            if (section.name.compare(u"General", Qt::CaseInsensitive) == 0)
                section.name.clear();
            section.header = n;
            sections.append(section);
            continue;
        }
        const qsizetype eq = lines[n].text.indexOf('=');
        // eq <= 0 skips lines without "=" and lines that start with it. eq is taken on the
        // untrimmed text, so left(eq) keeps the key exactly as written.
        if (eq <= 0)
            continue;
        // This is set for every key line, not only for matched ones.
        sections.last().lastValue = n;
        const QString key = FullKey(sections.last().name, DecodeName(lines[n].text.left(eq)));
        for (qsizetype c = 0; c < changes.size(); ++c) {
            // The comparison is exact and case-sensitive on the decoded full key. A header naming
            // the whole group and a "[SOFTWARE]" header with the rest escaped in the key both
            // arrive at the same text here.
            if (key != group + u'/' + changes[c].path)
                continue;
            found[c] = true;
            // The key as written and the blanks after "=" stay; so does a
            // comment after the old value.
            QByteArray prefix = lines[n].text.left(eq + 1);
            QByteArray rest = lines[n].text.mid(eq + 1);
            // Blanks after "=" move into prefix, so the new value starts where the old one did.
            while (!rest.isEmpty() && (rest.at(0) == ' ' || rest.at(0) == '\t')) {
                prefix += rest.at(0);
                rest.remove(0, 1);
            }
            const qsizetype comment = CommentStart(rest);
            // "Port = 80 ; web" set to 8080 becomes "Port = 8080 ; web".
            lines[n].text = prefix + ValueText(changes[c].value) + (comment < 0 ? QByteArray() : rest.mid(comment));
        }
    }

    QList<qsizetype> missing;
    for (qsizetype c = 0; c < changes.size(); ++c)
        if (!found[c])
            missing.append(c);
    // Added lines copy the first line's end, so a file using "\r\n" keeps using it.
    const QByteArray newline = !lines.isEmpty() && lines.first().end == "\r\n" ? QByteArray("\r\n") : QByteArray("\n");
    if (!missing.isEmpty()) {
        // The most specific section that holds the group; the last of them.
        const Section *home = nullptr;
        for (const Section &section : std::as_const(sections)) {
            // A section holds the group when its name equals the group or is a whole-path prefix
            // of it. The headerless entry is passed over when it has no values.
            const bool holds = section.name == group || (!section.name.isEmpty() && group.startsWith(section.name + u'/'));
            if (!holds || (section.header < 0 && section.lastValue < 0))
                continue;
            // >= lets a later section of equal length win, so the last of several equally specific
            // headers receives the new keys.
            if (!home || section.name.size() >= home->name.size())
                home = &section;
        }
        QList<Line> added;
        const QString relativeTo = home ? home->name : group;
        for (const qsizetype c : std::as_const(missing)) {
            const QString full = group + u'/' + changes[c].path;
            // Keys are written relative to the chosen section: with home "SOFTWARE" and group
            // "SOFTWARE/A/B", path "P" becomes "A/B/P" before KeyText escapes it.
            const QString relative = relativeTo.isEmpty() ? full : full.mid(relativeTo.size() + 1);
            added.append(Line{KeyText(relative) + '=' + ValueText(changes[c].value), newline});
        }
        if (home) {
            const qsizetype after = home->lastValue >= 0 ? home->lastValue : home->header;
            // Without a line end, an unterminated last line would run into the first added line.
            if (lines[after].end.isEmpty())
                lines[after].end = newline;
            for (qsizetype i = 0; i < added.size(); ++i)
                lines.insert(after + 1 + i, added[i]);
        } else {
            if (!lines.isEmpty()) {
                if (lines.last().end.isEmpty())
                    lines.last().end = newline;
                // A blank line is put before the new section unless the file already ends with
                // one.
                if (!lines.last().text.trimmed().isEmpty())
                    lines.append(Line{QByteArray(), newline});
            }
            // The group goes into the header as UTF-8, without KeyText's escaping.
            lines.append(Line{'[' + group.toUtf8() + ']', newline});
            lines.append(added);
        }
    }

    QByteArray result;
    result.reserve(text.size() + 64 * changes.size());
    for (const Line &line : std::as_const(lines))
        result += line.text + line.end;
    return result;
}

namespace {

// Whether every change reads back from the file as meant.
bool ReadsBack(const QString &fileName, const QString &group, const QList<TVSettingsChange> &changes, QString &error)
{
    // A list read back, from an unquoted value with commas, is joined with "," as ToText does.
    // Values are compared as text, so the number 8080 and the text "8080" agree.
    QSettings settings(fileName, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        error = QStringLiteral("the changed text would not be a readable settings file");
        return false;
    }
    settings.beginGroup(group);
    for (const TVSettingsChange &change : changes) {
        const QVariant read = settings.value(change.path);
        QString text;
        if (read.typeId() == QMetaType::QStringList)
            text = read.toStringList().join(u',');
        else
            text = read.toString();
        if (text != change.value.toString()) {
            error = QStringLiteral("%1 would not read back as written").arg(change.path);
            return false;
        }
    }
    return true;
}

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

bool TVSettingsText::Write(const QString &fileName, const QString &group, const QList<TVSettingsChange> &changes,
                           QString &error)
{
    const QFileInfo info(fileName);
    // old holds the stat of an existing file. It also serves later as the sign that the file
    // existed, for the shortcut, owner, mode and in-place fallback.
    std::optional<struct stat> old;
    QByteArray text;
    if (info.exists()) {
        const TVSettingsFile::Status status = TVSettingsFile::CheckReadable(fileName);
        if (status == TVSettingsFile::Status::FormatError) {
            // What QSettings does not understand would not survive a check.
            error = QStringLiteral("settings file malformed, not changed: ") + fileName;
            return false;
        }
        QFile file(fileName);
        if (status != TVSettingsFile::Status::Ok || !file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
            return false;
        }
        text = file.readAll();
        struct stat st {};
        // When stat fails, old stays empty and the file is handled as new: owner-only mode, no
        // owner change, no shortcut.
        if (::stat(QFile::encodeName(fileName).constData(), &st) == 0)
            old = st;
    } else if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        return false;
    }
    const QByteArray changed = Apply(text, group, changes);
    // An unchanged existing file is not rewritten, while a missing file is always created.
    if (old && changed == text)
        return true;

    // Checked first on a private copy: a text QSettings would read
    // otherwise never reaches the file.
    {
        QTemporaryFile check;
        // The check copy lies in the default temporary folder and is removed when this block ends.
        if (!check.open() || check.write(changed) != changed.size() || !check.flush()) {
            error = QStringLiteral("cannot check the new settings: %1").arg(check.errorString());
            return false;
        }
        if (!ReadsBack(check.fileName(), group, changes, error))
            return false;
    }

    // Owner read and write (and the group's read of the installed service)
    // at most; nothing for others: the file holds passwords.
    const mode_t mode = old ? (old->st_mode & (S_IRUSR | S_IWUSR | S_IRGRP)) : (S_IRUSR | S_IWUSR);
    // The replacement lies in the same folder so that rename can swap it in in one step.
    // QTemporaryFile fills in "XXXXXX".
    QTemporaryFile replacement(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (replacement.open()) {
        const int fd = replacement.handle();
        if (replacement.write(changed) != changed.size() || !replacement.flush()) {
            error = QStringLiteral("cannot write %1: %2").arg(fileName, replacement.errorString());
            return false;
        }
        // Ownership is changed only when the old owner or group differs from the process's
        // effective ids.
        if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
            ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            error = QStringLiteral("cannot keep the owner and group of %1: %2").arg(fileName, SystemError());
            return false;
        }
        // fsync runs before rename, so the new bytes are on disk before the name points at them.
        if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
            error = QStringLiteral("cannot write %1: %2").arg(fileName, SystemError());
            return false;
        }
        if (::rename(QFile::encodeName(replacement.fileName()).constData(), QFile::encodeName(fileName).constData())
            != 0) {
            error = QStringLiteral("cannot replace %1: %2").arg(fileName, SystemError());
            return false;
        }
        // After the rename, auto-removal is turned off so the destructor does not delete the file
        // now standing at that path.
        replacement.setAutoRemove(false);
        return true;
    }
    // A file this user may write in a folder it may not: written over in
    // place, which keeps its owner and group.
    if (!old) {
        error = QStringLiteral("cannot create %1: %2").arg(fileName, replacement.errorString());
        return false;
    }
    // Written in place: truncated, then filled; RestrictPermissions afterwards only removes
    // rights.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(changed) != changed.size() ||
        !file.flush()) {
        error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    file.close();
    if (!TVSettingsFile::RestrictPermissions(fileName)) {
        error = QStringLiteral("cannot restrict the access rights of ") + fileName;
        return false;
    }
    return true;
}
