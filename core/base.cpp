#include "core/base.h"

#include <QRandomGenerator>

#include <pthread.h>

#include <array>
#include <random>

namespace {

// The random bits of new ids: a generator per thread, seeded from the
// system's source. Asked for every id, the system source (the CPU's random
// instruction) costs microseconds on a virtual machine, and an engine step
// makes hundreds of objects. A forked child seeds its own, or it would
// repeat its parent's ids.
struct IdBits {
    std::mt19937_64 generator;
    bool seeded = false;
};

thread_local IdBits t_idBits;

void ForgetSeedInChild() { t_idBits.seeded = false; }

quint64 NextIdBits()
{
    IdBits &bits = t_idBits;
    if (!bits.seeded) {
        static const int registered = pthread_atfork(nullptr, nullptr, &ForgetSeedInChild);
        (void)registered;
        std::array<quint32, 16> seed{};
        QRandomGenerator::system()->fillRange(seed.data(), qsizetype(seed.size()));
        std::seed_seq sequence(seed.begin(), seed.end());
        bits.generator.seed(sequence);
        bits.seeded = true;
    }
    return bits.generator();
}

} // namespace

TVBase::TVBase() : m_id(NewGuidText()) {}

void TVBase::SetID(const QString &id) { m_id = id; }

QString TVBase::NewID()
{
    m_id = NewGuidText();
    return m_id;
}

QString TVBase::NewGuidText()
{
    // A random (version 4, RFC 4122 variant) UUID as QUuid writes it with
    // braces, in capitals, written in one go: every object gets one, and
    // turning QUuid's text into capitals cost more than the rest.
    quint64 high = NextIdBits();
    quint64 low = NextIdBits();
    high = (high & ~quint64(0xF000)) | 0x4000;                    // version 4
    low = (low & ~(quint64(0xC0) << 56)) | (quint64(0x80) << 56);  // variant 10
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[38];
    int at = 0;
    const auto put = [&](quint64 value, int fromDigit, int toDigit) {
        for (int digit = fromDigit; digit < toDigit; ++digit)
            text[at++] = kDigits[(value >> (60 - 4 * digit)) & 0xF];
    };
    text[at++] = '{';
    put(high, 0, 8);
    text[at++] = '-';
    put(high, 8, 12);
    text[at++] = '-';
    put(high, 12, 16);
    text[at++] = '-';
    put(low, 0, 4);
    text[at++] = '-';
    put(low, 4, 16);
    text[at++] = '}';
    return QString::fromLatin1(text, at);
}
