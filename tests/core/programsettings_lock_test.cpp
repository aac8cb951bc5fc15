/*
 * Checks that GetDBSnapshot, called from another thread, never mixes values from two Load calls
 * that the main thread runs on the same object.
 */
#include "core/settings/programsettings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

// A connection thread snapshots while the owner reloads: every snapshot must
// come from one whole load, never half of one file and half of the other.
TEST(TVProgramSettingsLock, SnapshotNeverSeesHalfALoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("first.conf");
    const QString second = dir.filePath("second.conf");
    {
        TVProgramSettings_Vantrel20 writer;
        // Within each file the three values agree on 1 or 2, and they live in different
        // sub-objects, so a snapshot shows which load each value came from.
        TVDBConnectionSettings &db = writer.GetServerSettings().GetDBConnectionSettings();
        db.SetConnectionString("Driver=QSQLITE;Database=first.db");
        db.SetConnectionTimeout(1);
        writer.GetClientSettings().SetClientConnectMode(1);
        ASSERT_TRUE(writer.SaveToRegistry(first));
        db.SetConnectionString("Driver=QSQLITE;Database=second.db");
        db.SetConnectionTimeout(2);
        writer.GetClientSettings().SetClientConnectMode(2);
        ASSERT_TRUE(writer.SaveToRegistry(second));
    }

    TVProgramSettings_Vantrel20 shared;
    ASSERT_TRUE(shared.Load(first));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> snapshots{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const TVProgramSettingsDBSnapshot s = shared.GetDBSnapshot();
            const bool isFirst = s.serverDB.GetConnectionString().endsWith("first.db");
            // The connection string names the file. first.db paired with timeout 2 or connect mode
            // 2, or the reverse, counts as torn.
            if (isFirst != (s.serverDB.GetConnectionTimeout() == 1) || isFirst != (s.clientConnectMode == 1))
                ++torn;
            ++snapshots;
        }
    });
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(shared.Load(i % 2 ? first : second));
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // Zero torn snapshots mean something only if the reader took at least one.
    EXPECT_GT(snapshots.load(), 0);
}

} // namespace
