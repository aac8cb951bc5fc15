/*
 * Checks the lookup tables behind TGSMSLib::GetCMEErrorText and TGSMSLib::GetStatusReportText.
 * Each one is checked against exact strings for chosen codes, including codes that have no entry
 * and codes outside the table. It also counts how many codes in the table's range give a real
 * text.
 */
#include "core/gsm_texts.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(TGSMSLib, CMEErrorTexts)
{
    // Rows cover three outcomes: codes with a text, codes inside the table but without an entry,
    // which give "(no description)", and codes outside it, such as 773, -1 or 3516, which give
    // "0". Texts are compared exactly, so 126 and 256 pin two differently spelled entries.
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {0, "Phone failure"},
        {10, "SIM not inserted"},
        {32, "Network not allowed, emergency calls only"},
        {48, "PH-SIM PUK required"},
        {126, "Operation temporary not allowed"},
        {256, "Operation temporarily not allowed"},
        {262, "SIM Blocked"},
        {772, "SIM powered down"},
        {8, "(no description)"},
        {151, "(no description)"},
        {771, "(no description)"},
        {773, "0"},
        {-1, "0"},
        {3516, "0"},
    };
    for (const auto &c : cases) {
        // SCOPED_TRACE puts the code into any failure message, so a failing row in the loop can be
        // identified.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TGSMSLib::GetCMEErrorText(c.code).toStdString(), c.text);
    }
}

TEST(TGSMSLib, CMEErrorTableHasSixtyTexts)
{
    int withText = 0;
    // The loop stops at 772 because codes above it return "0", which differs from "(no
    // description)" and would wrongly be counted as a text.
    for (int code = 0; code <= 772; ++code) {
        if (TGSMSLib::GetCMEErrorText(code) != QLatin1String("(no description)"))
            ++withText;
    }
    EXPECT_EQ(withText, 60);
}

TEST(TGSMSLib, StatusReportTexts)
{
    // Inside 0..127 a status without an entry gives an empty string, while 128 and above, and
    // negative values, give "(No report)".
    const struct {
        int status;
        const char *text;
    } cases[] = {
        {0, "Delivered"},
        {1, "SMS forwarded by the SM to the SME but the SC is unable to Confirm Delivery"},
        {35, "Service Rejected.Temporary Error"},
        {99, "Service rejected.Temporary Error"},
        {36, "Quality of Service not available.Temporary Error"},
        {100, "Quality of service not available.Temporary Error"},
        {73, "SME does not exists.Permanent Error"},
        {3, ""},
        {127, ""},
        {128, "(No report)"},
        {255, "(No report)"},
        {-1, "(No report)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(TGSMSLib::GetStatusReportText(c.status).toStdString(), c.text);
    }

    int withText = 0;
    // Only 0..127 is counted, since outside it every value tested returns the non-empty "(No
    // report)".
    for (int status = 0; status <= 127; ++status)
        withText += TGSMSLib::GetStatusReportText(status).isEmpty() ? 0 : 1;
    EXPECT_EQ(withText, 25);
}

} // namespace
