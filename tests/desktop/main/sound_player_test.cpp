// Notification sounds go to a player found on PATH; without one, or without
// the file, the caller learns why.

#include "desktop/main/sound_player.h"

#include "core/scoped_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The owner read, write and execute bits let the file run as a program. An ASSERT failure here
// returns only from this helper, not from the test.
void WriteScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(SoundPlayer, PlaysTheFileWithTheFirstPlayerOnThePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // PATH holds only this folder: the scripts use no other program.
    const QByteArray played = dir.filePath("played").toLocal8Bit();
    WriteScript(dir.filePath("aplay"), "#!/bin/sh\necho \"aplay $*\" >> " + played + "\n");
    // PATH holds only the temporary folder for the rest of the test.
    const ScopedEnv path("PATH", dir.path());
    EXPECT_EQ(TVSoundPlayer::FindPlayer(), dir.filePath("aplay"));
    WriteScript(dir.filePath("paplay"), "#!/bin/sh\necho \"paplay $*\" >> " + played + "\n");
    // Once both players exist, paplay is found before aplay.
    EXPECT_EQ(TVSoundPlayer::FindPlayer(), dir.filePath("paplay")) << "PulseAudio's player first";

    const QString sound = dir.filePath("bell.wav");
    // An empty file is enough, since the stub player never reads it.
    QFile(sound).open(QIODevice::WriteOnly);
    QString error;
    ASSERT_TRUE(TVSoundPlayer::Play(sound, error)) << error.toStdString();
    QFile record(dir.filePath("played"));
    QElapsedTimer waited;
    waited.start();
    // The player runs without being waited for, so the record is polled for up to 60 s.
    while (!record.exists() && waited.elapsed() < 60000)
        QThread::msleep(10);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // trimmed drops the newline that echo appends.
    EXPECT_EQ(record.readAll().trimmed(), ("paplay " + sound).toLocal8Bit());
}

TEST(SoundPlayer, SaysWhyItCannotPlay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScopedEnv path("PATH", dir.path());
    QString error;
    // A missing file is reported first; only an existing file reaches the search for a player,
    // which finds none on this PATH.
    EXPECT_FALSE(TVSoundPlayer::Play(dir.filePath("missing.wav"), error));
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
    const QString sound = dir.filePath("bell.wav");
    QFile(sound).open(QIODevice::WriteOnly);
    EXPECT_FALSE(TVSoundPlayer::Play(sound, error));
    EXPECT_TRUE(error.contains("No sound player found")) << error.toStdString();
}

} // namespace
