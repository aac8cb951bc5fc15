/*
 * Maps modem error codes and SMS delivery status values to fixed texts through two constant tables
 * sorted by code. Compile-time checks reject a table that is out of order, repeats a code or holds
 * a code beyond its limit, and that order is what lets the look-up use a binary search. Each
 * public method first answers values outside its range with its own fixed text. It then searches
 * its table and turns a hit into a QString, while a gap inside the range gets a second, different
 * answer.
 */
#include "core/gsm_texts.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// Pairs a code with its text; the view points at a string literal, so every entry stays valid for
// the whole program.
struct CodeText {
    int code;
    std::string_view text;
};

// Upper bound for the range check in GetCMEErrorText, and the limit IsSorted holds every table
// entry to.
constexpr int kLastCMECode = 772;

// 0-150 as numbered by 3GPP TS 27.007 9.2.1 and 9.2.2; 256-263 and 772 are
// manufacturer codes outside the standard's ranges. Sorted by code.
constexpr CodeText kCMEErrorTexts[] = {
    {0, "Phone failure"},
    {1, "No connection to phone"},
    {2, "Phone adapter link reserved"},
    {3, "Operation not allowed"},
    {4, "Operation not supported"},
    {5, "PH_SIM PIN required"},
    {6, "PH_FSIM PIN required"},
    {7, "PH_FSIM PUK required"},
    {10, "SIM not inserted"},
    {11, "SIM PIN required"},
    {12, "SIM PUK required"},
    {13, "SIM failure"},
    {14, "SIM busy"},
    {15, "SIM wrong"},
    {16, "Incorrect password"},
    {17, "SIM PIN2 required"},
    {18, "SIM PUK2 required"},
    {20, "Memory full"},
    {21, "Invalid index"},
    {22, "Not found"},
    {23, "Memory failure"},
    {24, "Text string too long"},
    {25, "Invalid characters in text string"},
    {26, "Dial string too long"},
    {27, "Invalid characters in dial string"},
    {30, "No network service"},
    {31, "Network timeout"},
    {32, "Network not allowed, emergency calls only"},
    {40, "Network personalization PIN required"},
    {41, "Network personalization PUK required"},
    {42, "Network subset personalization PIN required"},
    {43, "Network subset personalization PUK required"},
    {44, "Service provider personalization PIN required"},
    {45, "Service provider personalization PUK required"},
    {46, "Corporate personalization PIN required"},
    {47, "Corporate personalization PUK required"},
    {48, "PH-SIM PUK required"},
    {100, "Unknown error"},
    {103, "Illegal MS"},
    {106, "Illegal ME"},
    {107, "GPRS services not allowed"},
    {111, "PLMN not allowed"},
    {112, "Location area not allowed"},
    {113, "Roaming not allowed in this location area"},
    {126, "Operation temporary not allowed"},
    {132, "Service operation not supported"},
    {133, "Requested service option not subscribed"},
    {134, "Service option temporary out of order"},
    {148, "Unspecified GPRS error"},
    {149, "PDP authentication failure"},
    {150, "Invalid mobile class"},
    {256, "Operation temporarily not allowed"},
    {257, "Call barred"},
    {258, "Phone is busy"},
    {259, "User abort"},
    {260, "Invalid dial string"},
    {261, "SS not executed"},
    {262, "SIM Blocked"},
    {263, "Invalid block"},
    {772, "SIM powered down"},
};

// Upper bound shared by the range check in GetStatusReportText and the compile-time table check.
constexpr int kLastTPStatus = 127;

// TP-Status values defined by 3GPP TS 23.040 9.2.3.15: 0-2 delivered,
// 32-37 and 96-101 temporary errors (the SC keeps trying, then stops),
// 64-73 permanent errors. The case of "Rejected"/"rejected" differs between
// 35 and 99 on purpose: the texts are stored and compared as they are.
constexpr CodeText kTPStatusTexts[] = {
    {0, "Delivered"},
    {1, "SMS forwarded by the SM to the SME but the SC is unable to Confirm Delivery"},
    {2, "SMS replaced by the SC"},
    {32, "Congestion.Temporary Error"},
    {33, "SME busy.Temporary Error"},
    {34, "No response from SME.Temporary Error"},
    {35, "Service Rejected.Temporary Error"},
    {36, "Quality of Service not available.Temporary Error"},
    {37, "Error in SME.Temporary Error"},
    {64, "Remote Procedure Error.Permanent Error"},
    {65, "Incompatible destination.Permanent Error"},
    {66, "Connection rejected by SME.Permanent Error"},
    {67, "Not obtainable.Permanent Error"},
    {68, "Quality of service not available.Permanent Error"},
    {69, "No internetworking available.Permanent Error"},
    {70, "SMS Validity Period expired.Permanent Error"},
    {71, "SMS Deleted by originating SME.Permanent Error"},
    {72, "SMS Deleted by SC Administration.Permanent Error"},
    {73, "SME does not exists.Permanent Error"},
    {96, "Congestion.Temporary Error"},
    {97, "SME busy.Temporary Error"},
    {98, "No response from SME.Temporary Error"},
    {99, "Service rejected.Temporary Error"},
    {100, "Quality of service not available.Temporary Error"},
    {101, "Error in SME.Temporary Error"},
};

// Checks in one pass that every code lies in 0..last and is strictly greater than the one before,
// which rules out both disorder and duplicates; for example codes {10, 11, 11} fail at the third
// entry because 11 >= 11.
template <std::size_t N>
constexpr bool IsSorted(const CodeText (&table)[N], int last)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].code < 0 || table[i].code > last || (i > 0 && table[i - 1].code >= table[i].code))
            return false;
    }
    return true;
}
// FindCode's binary search depends on this order, so a misplaced insert stops the build instead of
// making look-ups silently miss.
static_assert(IsSorted(kCMEErrorTexts, kLastCMECode), "+CME texts must be sorted, unique and in range");
static_assert(IsSorted(kTPStatusTexts, kLastTPStatus), "TP-Status texts must be sorted, unique and in range");

// lower_bound returns the first entry whose code is not below the wanted one, and that entry
// counts only if its code matches exactly; for code 8 it lands on entry 10, so the result is null.
template <std::size_t N>
const CodeText *FindCode(const CodeText (&table)[N], int code)
{
    const CodeText *end = std::end(table);
    const CodeText *found =
        std::lower_bound(std::begin(table), end, code, [](const CodeText &entry, int c) { return entry.code < c; });
    return found != end && found->code == code ? found : nullptr;
}

// The table texts are ASCII literals, so a Latin-1 conversion keeps them unchanged; the length
// comes from the view, so no terminator is needed.
QString ToText(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

QString TGSMSLib::GetCMEErrorText(int code)
{
    // Negative codes and codes above 772 get "0" here, which callers must keep apart from the "(no
    // description)" answer below.
    if (code < 0 || code > kLastCMECode)
        return QStringLiteral("0");
    const CodeText *entry = FindCode(kCMEErrorTexts, code);
    // Code 3 gives "Operation not allowed", while code 8 is in range but has no entry and gives
    // "(no description)".
    return entry ? ToText(entry->text) : QStringLiteral("(no description)");
}

QString TGSMSLib::GetStatusReportText(int status)
{
    // Negative values and values above 127 give "(No report)" without a search.
    if (status < 0 || status > kLastTPStatus)
        return QStringLiteral("(No report)");
    const CodeText *entry = FindCode(kTPStatusTexts, status);
    // A defined gap gives an empty string, unlike the CME look-up: status 50 lands on entry 64,
    // does not match, and so returns null.
    return entry ? ToText(entry->text) : QString();
}
