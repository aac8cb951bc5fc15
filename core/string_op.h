#pragma once

#include "core/base.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Text operations for taking modem replies and delimited lists apart. Each has
// a byte form (AT replies are kept as bytes) and a UTF-16 form; the two
// behave the same. Field numbers count from 1. An empty marker, delimiter or
// quote never matches. No operation throws; all are static.
class TVStringOp : public TVBase {
public:
    // ---- Markers ----------------------------------------------------------

    // Finds the first start marker in source and the first end marker after
    // it; result := the text between (may be empty). With cut, the start
    // marker, that text and the end marker are deleted from source. When
    // either marker is missing: false, source and result unchanged.
    static bool ExtractBetween(QByteArray &source, QByteArray &result, const QByteArray &start, bool cut,
                               const QByteArray &end);
    static bool ExtractBetweenW(QString &source, QString &result, const QString &start, bool cut,
                                const QString &end);
    // As ExtractBetween, up to the second end marker after the start marker;
    // the first lies inside the result. Reads one "+CMGL:" entry with the end
    // marker CR LF: the rest of the header line, its line break and the PDU.
    static bool ExtractBetweenSecondEnd(QByteArray &source, QByteArray &result, const QByteArray &start, bool cut,
                                        const QByteArray &end);
    static bool ExtractBetweenSecondEnd(QString &source, QString &result, const QString &start, bool cut,
                                        const QString &end);

    // ---- Fields -------------------------------------------------------------

    // Field n of text cut at every delimiter (text before the first is field
    // 1; the last field may be empty). A text without the delimiter is
    // returned whole for every n; otherwise an n out of range gives "".
    // Non-Latin characters pass through intact.
    static QString GetField(const QString &text, const QString &delimiter, int n);
    static QByteArray GetField(const QByteArray &text, const QByteArray &delimiter, int n);

    // 0 for an empty text; else trailing delimiters are dropped and the
    // result is 1 + the delimiters left ("a,b,," gives 2; ",,," gives 1).
    static int CountFields(const QString &text, const QString &delimiter);
    static int CountFields(const QByteArray &text, const QByteArray &delimiter);

    // Appends every field before each delimiter (empty ones included), then
    // the rest after the last delimiter when it is not empty. The list is not
    // emptied first: ",a,,b," appends "", "a", "", "b".
    static void Split(const QByteArray &text, const QByteArray &delimiter, QList<QByteArray> &list);
    static void SplitW(const QString &text, const QString &delimiter, QStringList &list);

    // ---- Quoted fields ------------------------------------------------------
    // Lists such as the "+CPMS: (...),(...)" and "+CNMI: (...),..." replies:
    // a field that starts with the opening quote runs to the closing quote
    // and may hold the delimiter; a doubled closing quote stands for one.
    // Leading blanks of the line are dropped; a delimiter at the very end of
    // the line does not start an empty field.

    static int CountQuotedFields(const QString &line, const QString &delimiter, const QString &open,
                                 const QString &close);
    static int CountQuotedFields(const QByteArray &line, const QByteArray &delimiter, const QByteArray &open,
                                 const QByteArray &close);
    // Field n with its leading blanks removed (a blank-only field keeps one).
    // For n out of range: the last field as read, untrimmed; "" when the line
    // has no field.
    static QString GetQuotedField(const QString &line, const QString &delimiter, const QString &open,
                                  const QString &close, int n);
    static QByteArray GetQuotedField(const QByteArray &line, const QByteArray &delimiter, const QByteArray &open,
                                     const QByteArray &close, int n);
    // Appends fields 1..CountQuotedFields as GetQuotedField gives them.
    static void SplitQuoted(const QString &line, const QString &delimiter, const QString &open,
                            const QString &close, QStringList &list);
    static void SplitQuoted(const QByteArray &line, const QByteArray &delimiter, const QByteArray &open,
                            const QByteArray &close, QList<QByteArray> &list);

    // ---- Trimming and removing ---------------------------------------------

    // TrimLeading, then TrimTrailing.
    static QString Trim(const QString &text, const QString &what, int minLength = 0);
    static QByteArray Trim(const QByteArray &text, const QByteArray &what, int minLength = 0);
    // Deletes what from the front (end) as long as the text starts (ends)
    // with it and is longer than minLength.
    static QString TrimLeading(const QString &text, const QString &what, int minLength = 0);
    static QByteArray TrimLeading(const QByteArray &text, const QByteArray &what, int minLength = 0);
    static QString TrimTrailing(const QString &text, const QString &what, int minLength = 0);
    static QByteArray TrimTrailing(const QByteArray &text, const QByteArray &what, int minLength = 0);

    // Deletes the first occurrence of what again and again until none is
    // left, so one formed by a deletion goes too ("ab" out of "aabb" leaves "").
    static void RemoveAll(QByteArray &text, const QByteArray &what);
    static void RemoveAllW(QString &text, const QString &what);
};
