#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A secret the link compares received text with. The comparison goes through
// digests of equal length and looks at every byte of them, so how long it
// takes tells nothing about how much of a guess was right.
class TVLinkSecret {
public:
    explicit TVLinkSecret(const QByteArray &secret);

    qsizetype Size() const { return m_size; }
    bool Matches(QByteArrayView candidate) const;
    // True when text holds prefix + secret + suffix anywhere. Every place the
    // prefix occurs costs one full comparison, whatever the bytes after it.
    bool FindBetween(const QByteArray &text, const QByteArray &prefix, const QByteArray &suffix,
                     qsizetype *endOfMatch = nullptr) const;

private:
    QByteArray m_digest;
    qsizetype m_size;
};
