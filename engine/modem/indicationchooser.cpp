/*
 * Builds the argument of AT+CNMI= from a modem's answer to AT+CNMI=?. The answer is cut to the
 * text after "+CNMI:", stripped of the command echo, the "+CNMI" name and punctuation, split at
 * top-level commas into groups, and each group is split into items. One chooser per parameter then
 * picks from its group. bm is always 0, and bfr is added only when the answer has a fifth group.
 */
#include "engine/modem/indicationchooser.h"

#include "engine/modem/bytetext.h"

#include <QList>

namespace {

bool Is(const QByteArray &item, std::initializer_list<const char *> ranges)
{
    for (const char *r : ranges) {
        if (item == r)
            return true;
    }
    return false;
}

QByteArray ChooseMode(const QList<QByteArray> &items, int attempt)
{
    // Only the mode depends on the attempt. Later checks in an item override earlier ones unless
    // the preferred value stops the loop: items 0,1,2 at attempt 2 end at "2", since 3 is never
    // offered. No match at all leaves "0".
    const char preferred = attempt == 1 ? '2' : attempt == 2 ? '3' : '1';
    char mode = '0';
    for (const QByteArray &item : items) {
        if (item.contains('3') || Is(item, {"0-3"})) {
            mode = '3';
            if (preferred == '3')
                break;
        }
        if (item.contains('2') || Is(item, {"0-3"})) {
            mode = '2';
            if (preferred == '2')
                break;
        }
        if (item.contains('1') || Is(item, {"0-2", "0-3"})) {
            mode = '1';
            if (preferred == '1')
                break;
        }
    }
    return QByteArray(1, mode);
}

QByteArray ChooseMt(const QList<QByteArray> &items)
{
    for (const QByteArray &item : items) {
        if (item.contains('1') || Is(item, {"0-1", "0-2", "0-3", "1-2", "1-3"}))
            return "1";
    }
    return "0";
}

QByteArray ChooseDs(const QList<QByteArray> &items)
{
    // Starts at "1", so an empty or unmatched group still yields "1"; a "2" stands only if no item
    // offers 1.
    QByteArray ds = "1";
    for (const QByteArray &item : items) {
        if (item.contains('1') || Is(item, {"0-2", "0-3"}))
            return "1";
        if (item.contains('2') || Is(item, {"0-3", "1-3"}))
            ds = "2";
    }
    return ds;
}

QByteArray ChooseBfr(const QList<QByteArray> &items)
{
    QByteArray bfr = "0";
    for (const QByteArray &item : items) {
        if (Is(item, {"0", "0-1", "0-2", "0-3"}))
            return "0";
        if (item.contains('1') || Is(item, {"0-3", "0-2"}))
            bfr = "1";
        if (item.contains('2') || Is(item, {"0-3", "1-3"}))
            bfr = "2";
        if (item.contains('3'))
            bfr = "3";
    }
    return bfr;
}

}  // namespace

QByteArray ChooseNewMessageIndication(const QByteArray &answer, int attempt, const QByteArray &commandText,
                                      const QByteArray &successText)
{
    QByteArray text = ByteText::Between(answer, "+CNMI:", successText).value_or(QByteArray());
    if (!commandText.isEmpty())
        text.replace(commandText, "");
    text.replace("+CNMI", "");
    text = ByteText::WithoutChars(text, ":\r\n \"");
    const QList<QByteArray> groups = ByteText::SplitQuoted(text, ',', '(', ')');
    // A missing group yields an empty list, which each chooser turns into its default.
    auto items = [&](int n) { return n < groups.size() ? groups[n].split(',') : QList<QByteArray>(); };

    QByteArray result = ChooseMode(items(0), attempt) + "," + ChooseMt(items(1)) + ",0," + ChooseDs(items(3));
    if (groups.size() >= 5)
        result += "," + ChooseBfr(items(4));
    return result;
}
