#pragma once

#include "core/base.h"
#include "core/messages/folder_codes.h"
#include "store/db/db_connection_string.h"
#include "store/db/db_statement.h"

#include <QDateTime>
#include <QString>

#include <functional>

// The criteria of a message search and the condition they make. A criterion
// text may hold several terms: words separated by a blank must all match
// (AND), by a comma or a semicolon either may (OR); a "quoted phrase" is one
// term as typed. Every value is bound.
//
// A text term matches a column that holds it anywhere, without regard to
// case in any alphabet (Cyrillic, Greek and accented letters too), with no
// wildcard characters: % and _ match themselves. The same search finds the
// same rows on both databases: on SQLite through the gateway's function
// quelvo_contains (SQLite's LIKE folds ASCII only), on PostgreSQL through
// ILIKE, which the trigram index serves.
//
// The condition reads the columns of the search text's outer select
// (TVFolderSQL in search form): SMSDATE is the time stamp of received rows
// and the creation date of sent and recipient rows.
class TVSearchSMSParam : public TVBase {
public:
    // Everything empty, folder mask 0, date range off; the date range is
    // today: from midnight to the next midnight (the upper bound is not
    // included).
    TVSearchSMSParam();

    const QString &GetMessageText() const { return m_messageText; }
    void SetMessageText(const QString &text) { m_messageText = text; }
    const QString &GetSubject() const { return m_subject; }
    const QString &GetDeviceCode() const { return m_deviceCode; }
    void SetDeviceCode(const QString &code) { m_deviceCode = code; }
    const QDateTime &GetDateFrom() const { return m_dateFrom; }
    void SetDateFrom(const QDateTime &from) { m_dateFrom = from; }
    const QDateTime &GetDateTo() const { return m_dateTo; }
    void SetDateTo(const QDateTime &to) { m_dateTo = to; }
    FolderMask GetFolderMask() const { return m_folderMask; }
    void SetFolderMask(FolderMask mask) { m_folderMask = mask; }
    const QString &GetContactName() const { return m_contactName; }
    const QString &GetMobileNumber() const { return m_mobileNumber; }
    void SetMobileNumber(const QString &number) { m_mobileNumber = number; }
    const QString &GetIMSI() const { return m_imsi; }
    bool GetUseDateRange() const { return m_useDateRange; }
    void SetUseDateRange(bool on) { m_useDateRange = on; }

    // The condition (without WHERE) of the criteria that are set, each part
    // in parentheses unless bare; empty when none is set. Parts in order:
    // message text, device code, subject, contact name, mobile number,
    // folders, date range, IMSI, joined by AND. The text terms take the
    // form of the database they run on.
    TVBoundSQL BuildWhere(bool bare, TVDBDriver driver = TVDBDriver::SQLite) const;

    // One "text contains term" condition per term, joined as typed: on
    // SQLite "quelvo_contains(column, ?)" with the term, on PostgreSQL
    // "column ILIKE ?" with "%term%" (its wildcards and backslashes escaped
    // by a backslash).
    static TVBoundSQL LikeTerms(const QString &text, const QString &column, TVDBDriver driver = TVDBDriver::SQLite);
    // For an FTS5 trigram table: a MATCH expression that every row meeting
    // LikeTerms(text) meets, so it may narrow the rows to look at; empty
    // when it would not narrow anything (no text, or a group of terms joined
    // by AND none of which has three characters, the least a trigram index
    // can look up). FTS5 walks a group's first term and looks the others up,
    // so the terms of a group come rarest first when frequency tells how
    // often a term occurs (lower: rarer).
    static QString TrigramMatch(const QString &text,
                                const std::function<qint64(const QString &phrase)> &frequency = {});
    // Whether the rows an FTS5 trigram table finds for TrigramMatch(text)
    // are exactly those meeting LikeTerms(text) on SQLite, so that counting
    // them tells how many rows meet it: every term has three characters or
    // more, all of them ASCII (SQLite and Qt fold exactly the same
    // characters onto ASCII letters; beyond, their Unicode tables differ).
    static bool TrigramMatchIsExact(const QString &text);
    // Whether a criterion other than the message text and the folders is
    // set: then the text alone does not tell which rows of a folder match.
    bool NarrowsBeyondText() const;
    // A term as an FTS5 phrase: in double quotes, inner ones doubled.
    static QString TrigramPhrase(const QString &term);
    // "column = ?" per term, joined as typed.
    static TVBoundSQL EqualTerms(const QString &text, const QString &column);
    // "column=?" per folder of the mask (0 to 8, then 11, 12, 14, 15, 13
    // when the master folder's bit is set as well), joined by OR.
    static TVBoundSQL FolderCondition(FolderMask mask, const QString &column);

    // The terms a criterion text is cut into, with how each joins the one
    // before (true: AND); at most 100 cutting passes are made.
    struct Term {
        QString text;
        bool andWithPrevious = false;
    };
    static QList<Term> CutTerms(const QString &text);

    // The text with the LIKE wildcards and the escape character escaped by
    // escape (by default "!").
    static QString EscapeLike(const QString &text, QChar escape = u'!');

private:
    QString m_messageText;
    QString m_subject;
    QString m_deviceCode;
    QDateTime m_dateFrom;
    QDateTime m_dateTo;
    FolderMask m_folderMask = 0;
    QString m_contactName;
    QString m_mobileNumber;
    QString m_imsi;
    bool m_useDateRange = false;
};
