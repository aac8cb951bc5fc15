/*
 * Checks the values a new TVSMSDefaultSettings profile starts with, shows that SetValidityPeriod
 * stores any int as given, and confirms that Assign copies the ID and every setting from another
 * profile.
 */
#include "core/settings/smsdefaultsettings.h"

#include <gtest/gtest.h>

namespace {

TEST(TVSMSDefaultSettings, NewProfileDefaults)
{
    TVSMSDefaultSettings profile;
    EXPECT_FALSE(profile.GetFlashSMS());
    EXPECT_TRUE(profile.GetLongSMS());
    EXPECT_EQ(profile.GetMaxRetry(), 3);
    EXPECT_EQ(profile.GetPriority(), 0);
    EXPECT_EQ(profile.GetCharEncoding(), 3);
    EXPECT_FALSE(profile.GetRequestReply());
    EXPECT_FALSE(profile.GetStatusRequest());
    EXPECT_FALSE(profile.GetUseCustomSMSC());
    EXPECT_TRUE(profile.GetUseVariable());
    EXPECT_EQ(profile.GetValidityPeriod(), 169);
    EXPECT_TRUE(profile.GetSMSProfileName().isEmpty());
    EXPECT_TRUE(profile.GetCustomSMSCNumber().isEmpty());
}

TEST(TVSMSDefaultSettings, ValidityPeriodIsStoredUnchecked)
{
    TVSMSDefaultSettings profile;
    // The values include zero, a negative number and a large number, and each is read back
    // unchanged, so the setter neither clamps nor rejects them.
    for (int value : {0, 300, -1}) {
        profile.SetValidityPeriod(value);
        EXPECT_EQ(profile.GetValidityPeriod(), value);
    }
}

TEST(TVSMSDefaultSettings, AssignCopiesIdAndEveryValue)
{
    // Every field is set to a value that differs from the defaults checked above, so any field
    // Assign skips would show up. The non-ASCII name checks that the text is copied whole.
    TVSMSDefaultSettings source;
    source.SetSMSProfileName(QString::fromUtf8("Nächtlich"));
    source.SetCustomSMSCNumber("+491710760000");
    source.SetFlashSMS(true);
    source.SetLongSMS(false);
    source.SetMaxRetry(9);
    source.SetPriority(5);
    source.SetCharEncoding(2);
    source.SetRequestReply(true);
    source.SetStatusRequest(true);
    source.SetUseCustomSMSC(true);
    source.SetUseVariable(false);
    source.SetValidityPeriod(255);
    TVSMSDefaultSettings target;
    target.Assign(source);
    // The IDs of two separately created profiles are compared, so this line shows that Assign also
    // copies the ID.
    EXPECT_EQ(target.GetID(), source.GetID());
    EXPECT_EQ(target.GetSMSProfileName(), source.GetSMSProfileName());
    EXPECT_EQ(target.GetCustomSMSCNumber(), "+491710760000");
    EXPECT_TRUE(target.GetFlashSMS());
    EXPECT_FALSE(target.GetLongSMS());
    EXPECT_EQ(target.GetMaxRetry(), 9);
    EXPECT_EQ(target.GetPriority(), 5);
    EXPECT_EQ(target.GetCharEncoding(), 2);
    EXPECT_TRUE(target.GetRequestReply());
    EXPECT_TRUE(target.GetStatusRequest());
    EXPECT_TRUE(target.GetUseCustomSMSC());
    EXPECT_FALSE(target.GetUseVariable());
    EXPECT_EQ(target.GetValidityPeriod(), 255);
}

} // namespace
