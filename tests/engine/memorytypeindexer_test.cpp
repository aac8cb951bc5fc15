/*
 * Tests a cursor over storage names parsed from comma-separated text. Names are trimmed and empty
 * fields are dropped, and an empty result falls back to the defaults SM and ME. Walk rewinds, then
 * advances until IsWrapped, so it records one full pass. Replacing the list leaves the cursor
 * index as it was, and GetCurrent then clamps to the last storage.
 */
#include "engine/modem/memorytypeindexer.h"

#include <gtest/gtest.h>

namespace {

QList<QByteArray> Walk(TVMemoryTypeIndexer &list)
{
    QList<QByteArray> visited;
    list.Rewind();
    // Stops when IsWrapped reports that Next has moved past the last storage, so each storage is
    // recorded once.
    while (!list.IsWrapped()) {
        visited << list.GetCurrent();
        list.Next();
    }
    return visited;
}

TEST(TVMemoryTypeIndexer, MemoryListsAreTrimmedAndFallBackToDefaults)
{
    const struct {
        const char *name;
        const char *text;
        QList<QByteArray> storages;
    } cases[] = {
        {"BlanksAndEmptyFields", "SM, ME ,,MT", {"SM", "ME", "MT"}},
        {"Empty", "", {"SM", "ME"}},
        {"OnlyCommas", ",,", {"SM", "ME"}},
        {"Single", "SR", {"SR"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVMemoryTypeIndexer list;
        list.SetMemoryList(c.text);
        EXPECT_EQ(list.GetStorages(), c.storages);
        EXPECT_EQ(Walk(list), c.storages) << "one pass visits each storage once, in order";
    }
}

TEST(TVMemoryTypeIndexer, CursorWrapsAfterTheLastAndClampsToIt)
{
    TVMemoryTypeIndexer list;
    // A new indexer starts with the two default storages.
    EXPECT_EQ(list.GetCount(), 2);
    list.SetMemoryList("SM");
    list.Rewind();
    EXPECT_EQ(list.GetCurrent(), "SM");
    list.Next();
    EXPECT_TRUE(list.IsWrapped()) << "a single storage wraps at the first Next";
    EXPECT_EQ(list.GetIndex(), 0);

    list.SetMemoryList("SM,ME,MT");
    list.Rewind();
    list.Next();
    list.Next();
    EXPECT_EQ(list.GetCurrent(), "MT");
    list.SetMemoryList("SM,ME");
    // Two Next calls left the index at 2. With a two-entry list that index is past the end, so
    // GetCurrent gives entry 1, "ME".
    EXPECT_EQ(list.GetIndex(), 2) << "index unchanged by a new list";
    EXPECT_EQ(list.GetCurrent(), "ME") << "the last storage once the list shrank below the cursor";
    list.SetDefaultMemories();
    EXPECT_EQ(list.GetStorages(), (QList<QByteArray>{"SM", "ME"}));
}

}  // namespace
