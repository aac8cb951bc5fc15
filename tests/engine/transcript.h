#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <ostream>

// One recorded modem transcript from tests/data/at/<command>/<case>.txt:
// "key: value" lines, '#' comments. Quoted values use C escapes (\r \n \"
// \\ \xNN) so the exact bytes of a reply can be written down.
struct Transcript {
    QString name;  // "<command>_<case>", the test's name
    QString path;
    QMap<QByteArray, QByteArray> fields;
    QString error;  // why the file could not be read

    bool Has(const QByteArray &key) const { return fields.contains(key); }
    QByteArray Value(const QByteArray &key) const { return fields.value(key); }
};

Transcript LoadTranscript(const QString &path);
QList<Transcript> LoadAllTranscripts(const QString &root);

// gtest prints the case by its file, not as raw bytes.
inline void PrintTo(const Transcript &t, std::ostream *os) { *os << t.path.toStdString(); }
