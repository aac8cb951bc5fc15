/*
 * Keeps only the SHA-256 digest and the length of a secret, and compares a candidate by hashing it
 * and checking all 32 digest bytes. A difference early in a guess therefore ends nothing sooner.
 * FindBetween builds on Matches to look for the secret framed by a prefix and a suffix.
 */
#include "service/link/link_secret.h"

#include <QCryptographicHash>

namespace {
QByteArray digestOf(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }
}  // namespace

TVLinkSecret::TVLinkSecret(const QByteArray &secret) : m_digest(digestOf(secret)), m_size(secret.size()) {}

bool TVLinkSecret::Matches(QByteArrayView candidate) const
{
    const QByteArray digest = digestOf(candidate);
    // A wrong length alone makes the result false, but it is folded into the same byte and not
    // returned early.
    unsigned char difference = candidate.size() == m_size ? 0 : 1;
    for (qsizetype i = 0; i < m_digest.size(); ++i)
        difference |= static_cast<unsigned char>(digest[i] ^ m_digest[i]);
    return difference == 0;
}

bool TVLinkSecret::FindBetween(const QByteArray &text, const QByteArray &prefix, const QByteArray &suffix,
                               qsizetype *endOfMatch) const
{
    bool found = false;
    for (qsizetype at = text.indexOf(prefix); at >= 0; at = text.indexOf(prefix, at + 1)) {
        const qsizetype secretAt = at + prefix.size();
        // The slice is m_size bytes, or fewer at the end of text. For example, with the prefix at
        // 10 and 4 bytes long, a secret of 8 and a text of 20, secretAt is 14 and the slice is 6
        // bytes, which fails on its length.
        const QByteArrayView slice = QByteArrayView(text).sliced(secretAt, std::min(m_size, text.size() - secretAt));
        const bool secretMatches = Matches(slice);
        // Matches runs for every prefix occurrence, even after a hit, and only the first hit sets
        // endOfMatch.
        if (!found && secretMatches && QByteArrayView(text).sliced(secretAt + slice.size()).startsWith(suffix)) {
            found = true;
            if (endOfMatch)
                *endOfMatch = secretAt + slice.size() + suffix.size();
        }
    }
    return found;
}
