#pragma once

// A process a test starts ends with the test, however the test ends: a
// crash or an abort skips the destructors that would stop it, so the child
// asks the kernel for SIGKILL when the thread that started it goes.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

inline void EndWithTest(QProcess &process)
{
    const pid_t starter = ::getpid();
    process.setChildProcessModifier([starter] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have ended between the fork and the prctl.
        if (::getppid() != starter)
            ::_exit(127);
    });
}
