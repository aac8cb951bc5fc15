#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Value forms of the service link. The link is plain text in UTF-8 without
// lengths or line ends: messages are found by their tags, and inside a block
// the fields are KEY=value pairs separated by ";".
//
//   quoted value   'O''Brien'   single quotes, an inner quote doubled
//   form-encoded   a+b%3bc      the database connection string
//   raw value      356938035643809
class TVLinkText {
public:
    // 'text' with every single quote doubled.
    static QByteArray Quote(const QByteArray &text);
    // Quote for a value the server puts inside a block: tag brackets are
    // dropped first, so no value can close or open a block.
    static QByteArray QuoteInBlock(const QByteArray &text);
    // The value of a field as a peer wrote it: a value that starts with a
    // quote is read up to its closing quote, doubled quotes standing for one
    // (an unterminated one runs to the end); any other value is taken as it
    // stands.
    static QByteArray Unquote(const QByteArray &value);
    // A value sent unquoted: the field separator, tag brackets and control
    // characters are dropped so that modem-supplied text (a model name, an
    // IMSI) cannot split a field or end a block early.
    static QByteArray Raw(const QByteArray &text);

    // URL form encoding: ASCII letters, digits and ! $ ' ( ) * - . _ @ stay,
    // a blank becomes "+", every other byte "%" and two lower-case hex digits.
    static QByteArray FormEncode(const QByteArray &bytes);
    // "+" is a blank and "%hh" that byte; a "%" without two hex digits after
    // it stays as it is.
    static QByteArray FormDecode(const QByteArray &text);

    // The fields of a block: split at ";" outside quotes. Empty fields are kept.
    static QList<QByteArray> SplitFields(const QByteArray &block);
    // The value of a field: everything after its first "=", or empty when it
    // has none.
    static QByteArray FieldValue(const QByteArray &field);
    // The key of a field: everything before its first "=".
    static QByteArray FieldKey(const QByteArray &field);

    // Length of the longest end of buffer that is a proper beginning of
    // marker: the bytes worth keeping when a tag may be cut by a read.
    static qsizetype PartialMarkerAtEnd(QByteArrayView buffer, QByteArrayView marker);
};
