/*
 * Reads modem transcript files of "key: value" lines into a Transcript, and loads every .txt file
 * under a root in sorted path order. Quoted values go through Unescape, which turns C escapes into
 * the exact bytes. Reading stops at the first bad line. The reason and line number go into error,
 * and the fields read before it stay.
 */
#include "transcript.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Appends to out, so a false return can leave part of the value there. Only the escapes r, n, ",
// backslash and x are allowed; any other fails.
bool Unescape(const QByteArray &quoted, QByteArray *out)
{
    if (quoted.size() < 2 || !quoted.startsWith('"') || !quoted.endsWith('"'))
        return false;
    // The body is what lies between the outer quotes.
    const QByteArray body = quoted.mid(1, quoted.size() - 2);
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\\') {
            *out += c;
            continue;
        }
        // A backslash as the last character of the body has nothing to escape and fails.
        if (++i >= body.size())
            return false;
        switch (body[i]) {
        case 'r': *out += '\r'; break;
        case 'n': *out += '\n'; break;
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case 'x': {
            bool ok = false;
            *out += static_cast<char>(body.mid(i + 1, 2).toInt(&ok, 16));
            if (!ok)
                return false;
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

}  // namespace

Transcript LoadTranscript(const QString &path)
{
    Transcript t;
    t.path = path;
    const QFileInfo info(path);
    // The parent folder and base name form the name: ".../at/cmgs/basic.txt" gives "cmgs_basic".
    t.name = info.dir().dirName() + "_" + info.completeBaseName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        t.error = "cannot open";
        return t;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        // Trimming handles CRLF line ends and indentation, but it also strips the edges of
        // unquoted values, so edge spaces need quotes.
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int colon = line.indexOf(':');
        // No colon (-1) or an empty key (0) is an error.
        if (colon <= 0) {
            t.error = QString("line %1: no key").arg(lineNumber);
            return t;
        }
        const QByteArray key = line.left(colon).trimmed();
        // The split is at the first colon, so values may hold colons.
        const QByteArray raw = line.mid(colon + 1).trimmed();
        QByteArray value;
        if (raw.startsWith('"')) {
            if (!Unescape(raw, &value)) {
                t.error = QString("line %1: bad quoted value").arg(lineNumber);
                return t;
            }
        } else {
            value = raw;
        }
        // A key given twice keeps its last value.
        t.fields[key] = value;
    }
    return t;
}

QList<Transcript> LoadAllTranscripts(const QString &root)
{
    QStringList paths;
    QDirIterator it(root, {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // Sorting gives a stable test order whatever order the file system lists.
    paths.sort();
    QList<Transcript> all;
    for (const QString &p : paths)
        all.append(LoadTranscript(p));
    return all;
}
