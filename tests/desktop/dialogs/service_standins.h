#pragma once

// Stand-ins for systemctl, pkexec and the daemon's --install/--uninstall:
// small shell scripts in a folder of their own that keep the unit's state in
// files beside them and write every call, one line each, into "calls".
// Tests reach them through TVServiceControlOptions (full paths); systemd and
// the real daemon are never touched.
//
// Files a test may write to steer them:
//   fail-<verb>   systemctl <verb> fails with this text on stderr
//   hang-<verb>   systemctl <verb> sleeps for a minute (time-out tests); its
//                 process id goes into hang-<verb>.pid
//   fail-install  the daemon's --install fails with this text

#include "desktop/dialogs/settings/service_controller.h"
#include "desktop/dialogs/settings/service_state.h"

#include "event_wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

class ServiceStandIns {
public:
    ServiceStandIns()
    {
        EXPECT_TRUE(m_dir.isValid());
        Write("systemctl", R"SH(#!/bin/sh
dir=$(dirname "$0")
echo "systemctl $*" >> "$dir/calls"
verb=$1
for last; do unit=$last; done
if [ -f "$dir/hang-$verb" ]; then echo $$ > "$dir/hang-$verb.pid"; exec sleep 60; fi
if [ -f "$dir/fail-$verb" ]; then cat "$dir/fail-$verb" >&2; exit 1; fi
case "$verb" in
show)
  if [ -f "$dir/installed" ]; then
    echo "LoadState=loaded"
    if [ -f "$dir/active" ]; then echo "ActiveState=$(cat "$dir/active")"; else echo "ActiveState=inactive"; fi
  else
    echo "LoadState=not-found"
    echo "ActiveState=inactive"
  fi ;;
start)
  [ -f "$dir/installed" ] || { echo "Failed to start $unit: Unit $unit not found." >&2; exit 5; }
  echo active > "$dir/active" ;;
stop) echo inactive > "$dir/active" ;;
reload)
  [ "$(cat "$dir/active" 2>/dev/null)" = active ] || { echo "$unit is not active, cannot reload." >&2; exit 1; } ;;
*) echo "unknown verb $verb" >&2; exit 1 ;;
esac
)SH");
        Write("pkexec", R"SH(#!/bin/sh
dir=$(dirname "$0")
echo "pkexec $*" >> "$dir/calls"
exec "$@"
)SH");
        Write("quelvo25", R"SH(#!/bin/sh
dir=$(dirname "$0")
echo "quelvo25 $*" >> "$dir/calls"
if [ "$1" = --install ] && [ -f "$dir/fail-install" ]; then
  cat "$dir/fail-install" >&2; exit 1
fi
case "$1" in
--install) touch "$dir/installed" ;;
--uninstall) rm -f "$dir/installed" "$dir/active" ;;
esac
)SH");
    }

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    TVServiceControlOptions Options() const
    {
        TVServiceControlOptions options;
        options.unitName = QStringLiteral("quelvo258.service");
        options.daemonProgram = Path(QStringLiteral("quelvo25"));
        options.systemctl = Path(QStringLiteral("systemctl"));
        options.pkexec = Path(QStringLiteral("pkexec"));
        options.elevate = true;
        options.pollInterval = std::chrono::milliseconds(20);
        options.pollLimit = 10;
        return options;
    }

    void SetInstalled(bool installed, const QString &active = QStringLiteral("inactive"))
    {
        if (!installed) {
            QFile::remove(Path(QStringLiteral("installed")));
            return;
        }
        Write("installed", "");
        Write("active", active + u'\n');
    }
    void Fail(const QString &what, const QString &text) { Write(what, text); }

    // Every call so far, one line each.
    QStringList Calls() const
    {
        QFile file(Path(QStringLiteral("calls")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The hanging systemctl <verb> runs (or ran): it told its process id.
    bool HangStarted(const QString &verb) const { return HangPid(verb) > 0; }
    // The hanging systemctl <verb> ran and has ended (killed, or its minute
    // is over); false while it runs or before it started.
    bool HangEnded(const QString &verb) const
    {
        const pid_t pid = HangPid(verb);
        // A process not yet waited for still answers kill(pid, 0).
        return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
    }

private:
    pid_t HangPid(const QString &verb) const
    {
        QFile file(Path(QStringLiteral("hang-%1.pid").arg(verb)));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = file.readAll();
        bool ok = false;
        const pid_t pid = pid_t(text.trimmed().toLongLong(&ok));
        // Whole once its line ends.
        return ok && text.endsWith('\n') ? pid : 0;
    }

    void Write(const QString &name, const QString &text)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toLocal8Bit());
        file.close();
        if (!name.contains(u'-') && name != u"installed" && name != u"active")
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QTemporaryDir m_dir;
};
