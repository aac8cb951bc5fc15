/*
 * Tests TVGSMObjectContainer, the mailbox that carries requests to a device thread and results
 * back. TakeNextRequest moves the front request into a single current slot, and
 * FinishCurrentRequest, FreeCurrentRequest or ReleaseCurrentRequest then empties that slot.
 * Results arrive from finishing or from AddResult, and posting requests rings an owner-keyed
 * waker. Parcel counts live instances in a shared atomic, and the Mailbox fixture checks after
 * each test that the count is back to zero, which catches leaks and double frees. The last test
 * repeats the hand-over from several threads at once.
 */
#include "core/mailbox/gsmobjectcontainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// A travelling object that counts how many of its kind are alive, so a test
// sees both leaks (count above zero) and double frees (ASan, or a negative count).
class Parcel : public TVGSMObject {
public:
    // Each construction raises the shared count; the serial lets tests check order and identity.
    explicit Parcel(int kind, int serial = 0) : m_serial(serial)
    {
        SetKind(kind);
        ++s_alive;
    }
    ~Parcel() override { --s_alive; }
    int Serial() const { return m_serial; }
    static int Alive() { return s_alive.load(); }

private:
    int m_serial;
    // One counter shared by all Parcels, atomic because the concurrent test creates and frees them
    // on several threads.
    static inline std::atomic<int> s_alive{0};
};

std::unique_ptr<TVGSMObject> NewParcel(int kind = gokSendCommand, int serial = 0)
{
    return std::make_unique<Parcel>(kind, serial);
}

// The static_cast assumes the object is a Parcel; in this file only Parcels enter a mailbox.
int SerialOf(const TVGSMObject *object) { return static_cast<const Parcel *>(object)->Serial(); }

std::vector<int> Serials(const TVItemList_GSMObject &list)
{
    std::vector<int> serials;
    for (int i = 0; i < list.GetCount(); ++i)
        serials.push_back(SerialOf(list.GetItem(i)));
    return serials;
}

class Mailbox : public testing::Test {
protected:
    // TearDown runs after the test body and its locals, including the mailbox, are gone, so any
    // live Parcel is a leak and a negative count a double free.
    void TearDown() override { EXPECT_EQ(Parcel::Alive(), 0) << "objects leaked or freed twice"; }
};

TEST_F(Mailbox, EmptyMailboxOperationsChangeNothing)
{
    TVGSMObjectContainer box;
    EXPECT_EQ(box.TakeNextRequest(), nullptr);
    EXPECT_EQ(box.GetCurrentRequest(), nullptr);
    box.FinishCurrentRequest();
    box.FreeCurrentRequest();
    EXPECT_EQ(box.ReleaseCurrentRequest(), nullptr);
    EXPECT_EQ(box.GetResultCount(), 0);
    EXPECT_TRUE(box.IsIdle());

    TVItemList_GSMObject mine;
    mine.Add(NewParcel(gokLogEvent, 7));
    // With nothing to take, both Take calls return false and leave the caller's list as it was,
    // still holding only serial 7.
    EXPECT_FALSE(box.TakeAllResults(mine));
    EXPECT_FALSE(box.TakeAllRequests(mine));
    EXPECT_EQ(Serials(mine), std::vector<int>{7});
    EXPECT_FALSE(box.AddRequest(nullptr));
    EXPECT_FALSE(box.AddResult(nullptr));
    EXPECT_EQ(box.GetRequestCount(), 0);
}

// Trace: serial 1 is finished into the results; serial 2 is freed with no result; serial 3 is
// finished. The results are then the caller's 0 followed by 1 and 3.
TEST_F(Mailbox, RequestsFlowInOrderThroughTheSlotIntoTheResults)
{
    TVGSMObjectContainer box;
    for (int serial = 1; serial <= 3; ++serial)
        ASSERT_TRUE(box.AddRequest(NewParcel(gokSendCommand, serial)));
    EXPECT_EQ(box.GetRequestCount(), 3);

    TVGSMObject *first = box.TakeNextRequest();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SerialOf(first), 1);
    EXPECT_EQ(box.GetCurrentRequest(), first);
    EXPECT_EQ(box.GetRequestCount(), 2); // the one in progress is not counted
    EXPECT_FALSE(box.IsIdle());
    box.FinishCurrentRequest();
    EXPECT_EQ(box.GetCurrentRequest(), nullptr);

    EXPECT_EQ(SerialOf(box.TakeNextRequest()), 2);
    box.FreeCurrentRequest(); // a delete command once done: no result
    EXPECT_EQ(SerialOf(box.TakeNextRequest()), 3);
    box.FinishCurrentRequest();
    EXPECT_EQ(box.TakeNextRequest(), nullptr);
    EXPECT_TRUE(box.IsIdle());

    TVItemList_GSMObject results;
    results.Add(NewParcel(gokLogEvent, 0)); // taken results go after what the caller has
    ASSERT_TRUE(box.TakeAllResults(results));
    EXPECT_EQ(Serials(results), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(box.GetResultCount(), 0);
}

TEST_F(Mailbox, TheDoorbellRingsForEveryPostedRequestAndOnlyItsOwnerTakesItAway)
{
    TVGSMObjectContainer box;
    int rings = 0, successorRings = 0;
    // Only the addresses of worker and successor matter: they are the owner keys that decide which
    // ClearRequestWaker call removes the waker.
    const int worker = 0, successor = 0;
    box.SetRequestWaker(&worker, [&] { ++rings; });

    box.AddRequest(NewParcel());
    EXPECT_EQ(rings, 1);
    TVItemList_GSMObject two;
    two.Add(NewParcel());
    two.Add(NewParcel());
    // A list posting rings once for the whole batch, not once per object, so the count goes from 1
    // to 2.
    box.AddRequests(two);
    EXPECT_EQ(rings, 2) << "one ring per posting";
    TVItemList_GSMObject none;
    box.AddRequests(none);
    EXPECT_FALSE(box.AddRequest(nullptr));
    box.AddResult(NewParcel());
    EXPECT_EQ(rings, 2) << "nothing posted, results, or a refused request ring nothing";

    // A new worker took over before the old one went away.
    box.SetRequestWaker(&successor, [&] { ++successorRings; });
    // Clearing with the old owner's key leaves the successor's waker installed, as the next ring
    // shows.
    box.ClearRequestWaker(&worker);
    box.AddRequest(NewParcel());
    EXPECT_EQ(successorRings, 1);
    // Clearing with the current owner's key removes the waker, so the next posting rings nobody.
    box.ClearRequestWaker(&successor);
    box.AddRequest(NewParcel());
    EXPECT_EQ(successorRings, 1);
    EXPECT_EQ(rings, 2);
}

TEST_F(Mailbox, PostingTheSameObjectTwiceQueuesItOnce)
{
    TVGSMObjectContainer box;
    auto parcel = NewParcel(gokDeleteCommand, 1);
    TVGSMObject *raw = parcel.get();
    ASSERT_TRUE(box.AddRequest(std::move(parcel)));
    // A second hand-over of the same object (a caller bug) must neither queue
    // it twice nor free the object the queue holds.
    EXPECT_FALSE(box.AddRequest(std::unique_ptr<TVGSMObject>(raw)));
    EXPECT_EQ(box.GetRequestCount(), 1);
    // The refused duplicate is neither queued nor freed; it still counts as one live object, which
    // the mailbox frees once when it is destroyed.
    EXPECT_EQ(Parcel::Alive(), 1);

    TVItemList_GSMObject again;
    // The list form empties the caller's list even though it refuses the duplicate, and again
    // frees nothing.
    again.Add(raw);
    box.AddRequests(again); // also through the list form
    EXPECT_EQ(again.GetCount(), 0);
    EXPECT_EQ(box.GetRequestCount(), 1);
    EXPECT_EQ(Parcel::Alive(), 1);
}

TEST_F(Mailbox, ListFormsMoveEverythingInOrderAndDropNullEntries)
{
    TVGSMObjectContainer box;
    TVItemList_GSMObject batch;
    batch.Add(NewParcel(gokDeleteCommand, 1));
    batch.Add(static_cast<TVGSMObject *>(nullptr));
    batch.Add(NewParcel(gokSendCommand, 2));
    // Three entries go in but the null one is dropped, so two requests are queued and the batch
    // ends empty.
    box.AddRequests(batch);
    EXPECT_EQ(batch.GetCount(), 0);
    EXPECT_EQ(box.GetRequestCount(), 2);

    TVItemList_GSMObject taken;
    ASSERT_TRUE(box.TakeAllRequests(taken));
    EXPECT_EQ(Serials(taken), (std::vector<int>{1, 2}));
    EXPECT_EQ(box.GetRequestCount(), 0);

    // AddResults also empties the list it is given.
    box.AddResults(taken);
    EXPECT_EQ(taken.GetCount(), 0);
    EXPECT_EQ(box.GetResultCount(), 2);
}

TEST_F(Mailbox, CountResultsOfKindIgnoresTheRequestInProgress)
{
    TVGSMObjectContainer box;
    box.AddResult(NewParcel(gokReceivedSMS, 1));
    box.AddResult(NewParcel(gokLogEvent, 2));
    box.AddResult(NewParcel(gokReceivedSMS, 3));
    box.AddRequest(NewParcel(gokReceivedSMS, 4));
    ASSERT_NE(box.TakeNextRequest(), nullptr);

    // Serial 4 is a received SMS too but sits in the current slot, so only serials 1 and 3 are
    // counted.
    EXPECT_EQ(box.CountResultsOfKind(gokReceivedSMS), 2);
    EXPECT_EQ(box.CountResultsOfKind(gokLogEvent), 1);
    EXPECT_EQ(box.CountResultsOfKind(gokSendCommand), 0);
}

TEST_F(Mailbox, TakingResultsOfOneKindLeavesTheOthersInOrder)
{
    TVGSMObjectContainer box;
    TVItemList_GSMObject taken;
    EXPECT_FALSE(box.TakeResultsOfKind(gokSendCommand, taken));
    box.AddResult(NewParcel(gokSendCommand, 1));
    box.AddResult(NewParcel(gokLogEvent, 2));
    box.AddResult(NewParcel(gokSendCommand, 3));
    box.AddResult(NewParcel(gokReceivedSMS, 4));
    taken.Add(NewParcel(gokLogEvent, 0));

    // Matching results are appended after the caller's serial 0; a second call finds none left and
    // returns false.
    EXPECT_TRUE(box.TakeResultsOfKind(gokSendCommand, taken));
    EXPECT_EQ(Serials(taken), (std::vector<int>{0, 1, 3}));
    EXPECT_FALSE(box.TakeResultsOfKind(gokSendCommand, taken));
    TVItemList_GSMObject rest;
    box.TakeAllResults(rest);
    EXPECT_EQ(Serials(rest), (std::vector<int>{2, 4}));
}

TEST_F(Mailbox, NothingLeaksWhenTheRequestInProgressIsReplacedOrDropped)
{
    TVGSMObjectContainer box;
    box.AddRequest(NewParcel(gokSendCommand, 1));
    box.AddRequest(NewParcel(gokSendCommand, 2));
    box.AddRequest(NewParcel(gokSendCommand, 3));
    ASSERT_NE(box.TakeNextRequest(), nullptr);
    // The worker abandons request 1 (a prompt recovery) and moves on: the
    // abandoned request is freed, not forgotten.
    EXPECT_EQ(SerialOf(box.TakeNextRequest()), 2);
    EXPECT_EQ(Parcel::Alive(), 2);

    // Only serial 2 survives until the mailbox's destructor, which frees it at the end of the
    // test.
    box.ClearRequests(); // frees request 3, keeps the one in progress
    EXPECT_EQ(box.GetRequestCount(), 0);
    EXPECT_EQ(SerialOf(box.GetCurrentRequest()), 2);
    EXPECT_EQ(Parcel::Alive(), 1);

    box.AddResult(NewParcel(gokLogEvent, 4));
    box.ClearResults();
    EXPECT_EQ(box.GetResultCount(), 0);
    EXPECT_EQ(Parcel::Alive(), 1);
}

TEST_F(Mailbox, ReleasedRequestBelongsToTheTakerAlone)
{
    TVGSMObjectContainer box;
    box.AddRequest(NewParcel(gokReceivedSMS, 1));
    box.AddRequest(NewParcel(gokReceivedSMS, 2));
    TVItemList_GSMObject collected;
    while (box.TakeNextRequest())
        collected.Add(box.ReleaseCurrentRequest());
    EXPECT_EQ(Serials(collected), (std::vector<int>{1, 2}));
    EXPECT_EQ(box.GetCurrentRequest(), nullptr);
    EXPECT_EQ(Parcel::Alive(), 2);
    collected.Clear();
}

TEST_F(Mailbox, DestroyingAFullMailboxFreesEverything)
{
    auto box = std::make_unique<TVGSMObjectContainer>();
    box->AddRequest(NewParcel(gokSendCommand, 1));
    box->AddRequest(NewParcel(gokSendCommand, 2));
    ASSERT_NE(box->TakeNextRequest(), nullptr);
    box->AddResult(NewParcel(gokLogEvent, 3));
    box->AddResult(NewParcel(gokReceivedSMS, 4));
    // Four live objects: one queued, one current and two results; destroying the mailbox frees all
    // of them.
    EXPECT_EQ(Parcel::Alive(), 4);
    box.reset();
    EXPECT_EQ(Parcel::Alive(), 0);
}

// The engine posts work and collects results while a device thread works
// through the requests and posts results of its own (AT trace lines); each
// object must arrive exactly once and nothing may leak. Also run under
// ThreadSanitizer.
TEST_F(Mailbox, ConcurrentHandOverDeliversEveryObjectOnce)
{
    constexpr int kProducers = 2;
    constexpr int kPerProducer = 3000;
    // Serials run from 0 to 5999 and are unique, because producer p uses p * 3000 + i.
    constexpr int kTotal = kProducers * kPerProducer;

    TVGSMObjectContainer box;
    std::atomic<int> freedByWorker{0};
    std::atomic<int> traceLines{0};

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // Producers alternate between the list form and the single form, so both posting paths
        // race each other and the worker.
        producers.emplace_back([&box, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                TVItemList_GSMObject batch;
                batch.Add(NewParcel(gokSendCommand, p * kPerProducer + i));
                if (i % 2)
                    box.AddRequests(batch);
                else
                    box.AddRequest(batch.Remove(0));
            }
        });
    }

    std::thread worker([&] {
        int handled = 0;
        while (handled < kTotal) {
            TVGSMObject *request = box.TakeNextRequest();
            if (!request) {
                std::this_thread::yield();
                continue;
            }
            const int serial = SerialOf(request);
            // Multiples of 3 (2000 of the 6000) are freed with no result, so 4000 serials should
            // be delivered.
            if (serial % 3 == 0) {
                box.FreeCurrentRequest();
                ++freedByWorker;
            } else {
                box.FinishCurrentRequest();
            }
            // Multiples of 5 (1200 serials) each add one trace result with serial -1, which the
            // collector counts apart by kind.
            if (serial % 5 == 0) {
                box.AddResult(NewParcel(gokLogATCommand, -1));
                ++traceLines;
            }
            ++handled;
        }
    });

    std::set<int> delivered;
    int traceLinesSeen = 0;
    auto collect = [&] {
        TVItemList_GSMObject taken;
        (void)box.CountResultsOfKind(gokSendCommand);
        if (!box.TakeAllResults(taken))
            return;
        for (int i = 0; i < taken.GetCount(); ++i) {
            const TVGSMObject *object = taken.GetItem(i);
            if (object->GetKind() == gokLogATCommand) {
                ++traceLinesSeen;
                continue;
            }
            // A failed ASSERT here returns only from the lambda, not from the test.
            ASSERT_TRUE(delivered.insert(SerialOf(object)).second) << "delivered twice: " << SerialOf(object);
        }
    };
    // Collection stops once every serial is delivered or known to be freed; trace lines may still
    // arrive after that.
    while (delivered.size() + static_cast<size_t>(freedByWorker.load()) < static_cast<size_t>(kTotal))
        collect();
    for (std::thread &t : producers)
        t.join();
    worker.join();
    // A last collection after both joins picks up trace lines posted after the loop ended, so all
    // of them are counted below.
    collect();

    EXPECT_EQ(delivered.size() + static_cast<size_t>(freedByWorker.load()), static_cast<size_t>(kTotal));
    EXPECT_EQ(traceLinesSeen, traceLines.load());
    EXPECT_TRUE(box.IsIdle());
    EXPECT_EQ(box.GetResultCount(), 0);
}

} // namespace
