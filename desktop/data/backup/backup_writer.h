#pragma once

#include <QByteArray>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringEncoder>

class TVJSONValue;

// Writes a backup file piece by piece, in the very layout TVJSONValue's
// writer gives a whole tree (line breaks on, CR LF, no indentation), so a
// backup never holds more than a row in memory. The text is UTF-8 with a
// byte-order mark and ends in CR LF. An existing file is replaced only by
// Finish; a writer destroyed before leaves it as it was.
//
// Containers nest: Begin an object or array, then per member Member(name)
// and its value, per item Item() and its value, then End.
class TVBackupWriter {
public:
    explicit TVBackupWriter(const QString &path);
    TVBackupWriter(const TVBackupWriter &) = delete;
    TVBackupWriter &operator=(const TVBackupWriter &) = delete;

    // Creates the file (its temporary, until Finish) and writes the
    // byte-order mark; false with the reason in GetError.
    bool Open();

    void BeginObject();
    void BeginArray();
    void Member(const QString &name);
    void Item();
    // A whole value (a row object) as the tree writer writes it.
    void Value(const TVJSONValue &value);
    void End();

    // Writes the last line break and puts the file in place of the old one.
    bool Finish();
    // Whether every write so far reached the file; once one failed, later
    // ones are left out and Finish fails.
    bool IsOk() const { return m_error.isEmpty(); }
    const QString &GetError() const { return m_error; }

private:
    struct Level {
        char open;
        char close;
        int children = 0;
    };

    // Before a member or an item: the opening of its container, or the
    // comma after the one before.
    void NextChild();
    void Write(QStringView text);
    bool Flush();

    QSaveFile m_file;
    QStringEncoder m_encoder;
    QByteArray m_buffer;
    QList<Level> m_levels;
    QString m_error;
};
