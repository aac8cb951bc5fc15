// Any connection string, however mangled, must parse without a crash, and its
// masked form must never show a secret: re-parsed, every secret item and
// every bare segment reads "****" or is gone.
#include "core/settings/connectionstring.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString masked = TVConnectionString::Masked(text);
    for (const TVConnectionStringItem &item : TVConnectionString::Parse(text)) {
        if (item.value.isEmpty() || item.value == QStringLiteral("****"))
            continue;
        if (!TVConnectionString::IsSecretKey(item.key) && !item.bare)
            continue;
        for (const TVConnectionStringItem &shown : TVConnectionString::Parse(masked)) {
            if (shown.key.compare(item.key, Qt::CaseInsensitive) == 0 && shown.value == item.value)
                std::abort();
        }
    }
    for (const TVConnectionStringItem &shown : TVConnectionString::Parse(masked)) {
        if (TVConnectionString::IsSecretKey(shown.key) && shown.value != QStringLiteral("****"))
            std::abort();
    }
    return 0;
}
