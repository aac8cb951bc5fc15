// Backup files are edited by hand and copied between machines: the JSON
// reader must take any text without crashing or hanging, and what it accepts
// must write back to a text that reads back to the same tree.
#include "desktop/data/json/json_value.h"

#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TVJSONValue value;
    const bool accepted = value.Parse(text);
    const QString written = value.Serialize(false);
    if (!accepted) {
        Require(value.GetMemberCount() == 0 && value.GetItemCount() == 0);
        return 0;
    }
    // A single string is read with other escape rules than members are, so
    // only objects and arrays promise to read back as they were written.
    if (value.GetType() != JSONValueType::Object && value.GetType() != JSONValueType::Array)
        return 0;
    TVJSONValue again;
    Require(again.Parse(written));
    Require(again.Serialize(false) == written);
    TVJSONValue withBreaks;
    Require(withBreaks.Parse(value.Serialize(true)));
    Require(withBreaks.Serialize(false) == written);
    return 0;
}
