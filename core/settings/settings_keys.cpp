/*
 * Check looks only at the scanned keys below one group. It strips the group prefix and refuses
 * each name that is not in known, adding a hint from Suggest, and it separately refuses each key
 * the scan marks as given before. Suggest tries three things in turn: the same name and group in
 * any case, then the same name in any group, then the closest name within its own group by
 * typingDistance. The refusals come back ordered by line.
 */
#include "core/settings/settings_keys.h"

#include <algorithm>
#include <vector>

namespace {

// Letters to insert, delete or change to turn one name into the other,
// without regard to case.
int typingDistance(const QString &a, const QString &b)
{
    // Both names are lowered first, so a case difference costs nothing. Only two table rows are
    // kept: previous holds the finished row and current the one being filled, so memory grows with
    // y alone.
    const QString x = a.toLower();
    const QString y = b.toLower();
    std::vector<int> previous(size_t(y.size()) + 1);
    std::vector<int> current(size_t(y.size()) + 1);
    // Row zero: turning an empty prefix of x into the first j letters of y takes j insertions.
    for (qsizetype j = 0; j <= y.size(); ++j)
        previous[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            // change takes the diagonal cell, free when the letters match and one edit otherwise.
            // The other two choices are a deletion (the cell above) and an insertion (the cell to
            // the left). "Port" against "Prot" gives 2.
            const int change = previous[size_t(j - 1)] + (x[i - 1] == y[j - 1] ? 0 : 1);
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, change});
        }
        // After the swap, previous holds the row just finished, which is why the result is read
        // from previous.
        std::swap(previous, current);
    }
    return previous[size_t(y.size())];
}

// groupOf keeps everything before the last "/" and nameOf everything after it, so
// "Services/SMSServerPort" gives "Services" and "SMSServerPort".
QString groupOf(const QString &key) { return key.section(u'/', 0, -2); }
QString nameOf(const QString &key) { return key.section(u'/', -1); }

}  // namespace

QString TVSettingsKeyCheck::Suggest(const QString &name, const QStringList &known)
{
    const auto sameText = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // Written in the wrong case, then put in the wrong group.
    for (const QString &key : known) {
        if (sameText(nameOf(key), nameOf(name)) && sameText(groupOf(key), groupOf(name)))
            return key;
    }
    for (const QString &key : known) {
        if (sameText(nameOf(key), nameOf(name)))
            return key;
    }
    QString best;
    // Starting at 3 admits only distances 0 to 2. The strict < keeps the first of equally close
    // keys in known's order.
    int bestDistance = 3;
    for (const QString &key : known) {
        if (!sameText(groupOf(key), groupOf(name)))
            continue;
        const int distance = typingDistance(nameOf(key), nameOf(name));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = key;
        }
    }
    return best;
}

QList<TVSettingsRefusal> TVSettingsKeyCheck::Check(const TVSettingsScan &scan, const QString &group,
                                                   const QStringList &known)
{
    QList<TVSettingsRefusal> refusals;
    // The trailing "/" keeps group "A/B" from claiming keys of a sibling such as "A/BC/x".
    const QString prefix = group + u'/';
    for (auto it = scan.constBegin(); it != scan.constEnd(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        const QString name = it.key().mid(prefix.size());
        if (!known.contains(name)) {
            const QString meant = Suggest(name, known);
            QString reason = QStringLiteral("no such setting");
            if (!meant.isEmpty())
                reason += QStringLiteral("; did you mean %1?").arg(meant);
            refusals.append({it.key(), it->line, reason});
        }
        // Being repeated is checked independently of being unknown, so one line can carry two
        // refusals.
        if (it->earlierLine > 0) {
            refusals.append({it.key(), it->line,
                             QStringLiteral("given twice (also on line %1); keep one of them").arg(it->earlierLine)});
        }
    }
    // stable_sort keeps scan order among equal lines, so a line's unknown-key refusal stays before
    // its duplicate refusal.
    std::stable_sort(refusals.begin(), refusals.end(),
              [](const TVSettingsRefusal &a, const TVSettingsRefusal &b) { return a.line < b.line; });
    return refusals;
}
