/*
 * Tests the TVGSMObject base that every travelling object derives from: what a new object holds,
 * that setters store their values, and that the virtual SetTimeStamp can be overridden. It also
 * checks that TVItemList_GSMObject keeps added objects in order with their kinds.
 */
#include "core/mailbox/gsmobject.h"

#include <gtest/gtest.h>

namespace {

// A travelling class that refuses time stamps, the way a received message does.
class StamplessObject : public TVGSMObject {
public:
    // The base constructor leaves a valid time stamp, so this constructor clears it; overriding
    // SetTimeStamp alone would not undo that.
    StamplessObject() { ClearTimeStamp(); }
    void SetTimeStamp(const QDateTime &) override {}
};

TEST(TVGSMObject, NewObjectIsNotTravellingAndStampedNow)
{
    const QDateTime before = QDateTime::currentDateTime();
    TVGSMObject object;
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(object.GetKind(), gokNotTravelling);
    EXPECT_TRUE(object.GetDeviceCode().isEmpty());
    EXPECT_TRUE(object.GetPortName().isEmpty());
    // ASSERT stops here on an invalid stamp, so the ordering checks below never compare an invalid
    // time.
    ASSERT_TRUE(object.GetTimeStamp().isValid());
    EXPECT_LE(before, object.GetTimeStamp());
    EXPECT_LE(object.GetTimeStamp(), after);
}

TEST(TVGSMObject, FieldsStoreWhatTheyAreGiven)
{
    TVGSMObject object;
    object.SetKind(gokLogEventDB);
    object.SetDeviceCode("GSM-01");
    object.SetPortName("/dev/ttyUSB0");
    const QDateTime stamp(QDate(2026, 1, 2), QTime(3, 4, 5));
    object.SetTimeStamp(stamp);

    // Comparing with 11 pins the numeric value of gokLogEventDB, not just its name.
    EXPECT_EQ(object.GetKind(), 11);
    EXPECT_EQ(object.GetDeviceCode(), "GSM-01");
    EXPECT_EQ(object.GetPortName(), "/dev/ttyUSB0");
    EXPECT_EQ(object.GetTimeStamp(), stamp);
}

TEST(TVGSMObject, SubclassRefusingStampsStaysNeverStamped)
{
    StamplessObject object;
    EXPECT_TRUE(object.GetTimeStamp().isNull());
    object.SetTimeStamp(QDateTime::currentDateTime());
    EXPECT_TRUE(object.GetTimeStamp().isNull());
}

TEST(TVItemList_GSMObject, HoldsTravellingObjectsByKind)
{
    TVItemList_GSMObject list;
    auto command = std::make_unique<TVGSMObject>();
    command->SetKind(gokDeleteCommand);
    list.Add(std::move(command));
    // The second object keeps the default kind, gokNotTravelling.
    list.Add(std::make_unique<TVGSMObject>());
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(0)->GetKind(), gokDeleteCommand);
    EXPECT_EQ(list.GetItem(1)->GetKind(), gokNotTravelling);
}

} // namespace
