/*
 * Tests TVBase identities and the owning list TVTypedItemList built on TVItemList. Each TVBase
 * gets a new uppercase GUID-form id, which NewID replaces and SetID overwrites. The list owns what
 * it holds: Delete and Clear free items, Remove hands one back as a unique_ptr, and destroying the
 * list frees the rest. Tracked counts live objects through a shared counter, so each test can see
 * exactly which calls free memory. MoveFrom moves items between lists in order and does not add
 * twice an item the target already holds.
 */
#include "core/itemlist.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// Counts live instances so tests can see who freed what.
struct Tracked : TVBase {
    // The counter is held by pointer and outlives every Tracked, so a destructor that runs after
    // its list is gone still has somewhere to count.
    explicit Tracked(int *alive) : m_alive(alive) { ++*m_alive; }
    ~Tracked() override { --*m_alive; }
    int *m_alive;
};

using TrackedList = TVTypedItemList<Tracked>;

TEST(TVBase, IdsAreFreshUpperCaseGuidTexts)
{
    // Braced, with uppercase hex groups of 8-4-4-4-12 digits.
    const QRegularExpression form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    TVBase a, b;
    EXPECT_NE(a.GetID(), b.GetID());
    EXPECT_TRUE(form.match(a.GetID()).hasMatch()) << a.GetID().toStdString();
    const QString before = a.GetID();
    const QString made = a.NewID();
    EXPECT_EQ(made, a.GetID());
    EXPECT_NE(made, before);
    a.SetID("x");
    EXPECT_EQ(a.GetID(), "x");
}

TEST(TVItemList, AddRefusesTheSameObjectButKeepsEqualIds)
{
    int alive = 0;
    TrackedList list;
    auto *one = new Tracked(&alive);
    auto *two = new Tracked(&alive);
    two->SetID(one->GetID());
    // Add compares items by pointer, not by id. Adding the same object twice is refused, but a
    // second object with an equal id is stored, and IndexOfID finds the first match.
    EXPECT_TRUE(list.Add(one));
    EXPECT_FALSE(list.Add(one));
    EXPECT_TRUE(list.Add(two));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.IndexOfID(one->GetID()), 0);
    EXPECT_EQ(list.IndexOfID("{none}"), -1);
}

TEST(TVItemList, IndexBounds)
{
    int alive = 0;
    TrackedList list;
    list.Add(new Tracked(&alive));
    // Indexing past the end gives nullptr, but a negative index throws. Delete and Remove with an
    // out-of-range index change nothing and free nothing.
    EXPECT_EQ(list.GetItem(1), nullptr);
    EXPECT_THROW(list.GetItem(-1), std::out_of_range);
    list.Delete(5);
    list.Delete(-1);
    EXPECT_EQ(list.Remove(1), nullptr);
    EXPECT_EQ(list.Remove(-1), nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(alive, 1);
}

TEST(TVItemList, OwnershipFollowsDeleteRemoveClearAndDestruction)
{
    int alive = 0;
    std::unique_ptr<Tracked> taken;
    {
        TrackedList list;
        for (int i = 0; i < 4; ++i)
            list.Add(new Tracked(&alive));
        list.Delete(0);
        EXPECT_EQ(alive, 3);
        taken = list.Remove(0);
        EXPECT_EQ(list.GetCount(), 2);
        EXPECT_EQ(alive, 3);
    }
    // The destroyed list freed what it still held; the removed item is ours.
    EXPECT_EQ(alive, 1);
    taken.reset();
    EXPECT_EQ(alive, 0);

    TrackedList list;
    list.Add(new Tracked(&alive));
    // A null entry is accepted, and Clear copes with it.
    list.Add(nullptr);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(alive, 0);
}

TEST(TVItemList, MoveFromKeepsOrderAndEmptiesTheSource)
{
    int alive = 0;
    TrackedList target, source;
    auto *shared = new Tracked(&alive);
    target.Add(new Tracked(&alive));
    target.Add(shared);
    auto *a = new Tracked(&alive);
    auto *b = new Tracked(&alive);
    source.Add(a);
    source.Add(shared); // already in target: only taken out of source
    source.Add(b);
    // The item already in the target is taken out of the source without being added again, so the
    // target grows from 2 to 4 in source order and Clear frees it once.
    target.MoveFrom(source);
    EXPECT_EQ(source.GetCount(), 0);
    ASSERT_EQ(target.GetCount(), 4);
    EXPECT_EQ(target.GetItem(1), shared);
    EXPECT_EQ(target.GetItem(2), a);
    EXPECT_EQ(target.GetItem(3), b);
    EXPECT_EQ(alive, 4);
    target.Clear(); // frees shared once
    EXPECT_EQ(alive, 0);
}

} // namespace
