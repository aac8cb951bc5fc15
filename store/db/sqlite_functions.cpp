#include "store/db/sqlite_functions.h"

#include "store/db/sqlite_handle.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <memory>

namespace {

QString ValueText(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

// The part a statement looks for, decoded once: as text, and in lower case
// when it is plain ASCII.
struct Part {
    QString text;
    QByteArray asciiLower; // empty when the part is not all ASCII
};

void DeletePart(void *part)
{
    delete static_cast<Part *>(part);
}

bool IsAscii(const unsigned char *bytes, int size)
{
    for (int i = 0; i < size; ++i) {
        if (bytes[i] >= 0x80)
            return false;
    }
    return true;
}

Part *NewPart(sqlite3_value *value)
{
    auto *part = new Part{ValueText(value), {}};
    const auto *bytes = sqlite3_value_text(value);
    const int size = sqlite3_value_bytes(value);
    if (IsAscii(bytes, size))
        part->asciiLower = QByteArray(reinterpret_cast<const char *>(bytes), size).toLower();
    return part;
}

char AsciiLower(unsigned char c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Whether ASCII text holds the lower-case ASCII part, letters compared
// without regard to case: what folding gives for text and part that are
// both ASCII.
bool AsciiContains(const unsigned char *text, int size, const QByteArray &lowerPart)
{
    const int length = static_cast<int>(lowerPart.size());
    if (length == 0)
        return true;
    const char first = lowerPart.at(0);
    for (int at = 0; at + length <= size; ++at) {
        if (AsciiLower(text[at]) != first)
            continue;
        int i = 1;
        while (i < length && AsciiLower(text[at + i]) == lowerPart.at(i))
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

void ContainsFunction(sqlite3_context *context, int, sqlite3_value **args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The part is the same for every row of a statement: decode it once.
    const Part *part = static_cast<const Part *>(sqlite3_get_auxdata(context, 1));
    std::unique_ptr<Part> uncached;
    if (!part) {
        sqlite3_set_auxdata(context, 1, NewPart(args[1]), DeletePart);
        part = static_cast<const Part *>(sqlite3_get_auxdata(context, 1));
        if (!part) { // SQLite could not keep it (out of memory): decode per row
            uncached.reset(NewPart(args[1]));
            part = uncached.get();
        }
    }
    // Most texts and terms are plain ASCII: compared in place, without
    // decoding the text. Folding ASCII letters is what Contains does for them.
    const auto *text = sqlite3_value_text(args[0]);
    const int size = sqlite3_value_bytes(args[0]);
    if (!part->asciiLower.isEmpty() || part->text.isEmpty()) {
        if (IsAscii(text, size)) {
            sqlite3_result_int(context, AsciiContains(text, size, part->asciiLower) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(context, TVSQLiteFunctions::Contains(ValueText(args[0]), part->text) ? 1 : 0);
}

// FNV-1a over each value's kind and bytes, folded to 31 bits so that a sum
// over many rows stays within a 64-bit integer.
void HashFunction(sqlite3_context *context, int count, sqlite3_value **args)
{
    quint64 hash = 14695981039346656037ULL;
    const auto mix = [&hash](const unsigned char *bytes, int size) {
        for (int i = 0; i < size; ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ULL;
        }
    };
    for (int i = 0; i < count; ++i) {
        const unsigned char kind = static_cast<unsigned char>(sqlite3_value_type(args[i]));
        mix(&kind, 1);
        switch (kind) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 value = sqlite3_value_int64(args[i]);
            mix(reinterpret_cast<const unsigned char *>(&value), sizeof value);
            break;
        }
        case SQLITE_FLOAT: {
            const double value = sqlite3_value_double(args[i]);
            mix(reinterpret_cast<const unsigned char *>(&value), sizeof value);
            break;
        }
        case SQLITE_TEXT:
            mix(sqlite3_value_text(args[i]), sqlite3_value_bytes(args[i]));
            break;
        case SQLITE_BLOB:
            mix(static_cast<const unsigned char *>(sqlite3_value_blob(args[i])), sqlite3_value_bytes(args[i]));
            break;
        default:
            break;
        }
        const unsigned char separator = 0xFF;
        mix(&separator, 1);
    }
    sqlite3_result_int64(context, static_cast<sqlite3_int64>((hash ^ (hash >> 31) ^ (hash >> 62)) & 0x7FFFFFFF));
}

} // namespace

bool TVSQLiteFunctions::Contains(const QString &text, const QString &part)
{
    // Qt compares by simple case folding, one character at a time.
    return text.contains(part, Qt::CaseInsensitive);
}

bool TVSQLiteFunctions::Register(const QSqlDatabase &db, QString &error)
{
    sqlite3 *handle = TVSQLiteHandle::Of(db, &error);
    if (!handle)
        return false;
    int rc = sqlite3_create_function_v2(handle, kContains, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        ContainsFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(handle, kHash, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, HashFunction,
                                        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}
