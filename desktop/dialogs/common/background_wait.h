#pragma once

#include "desktop/dialogs/common/background_call.h"

#include <QEventLoop>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// Waits for work that runs on a thread of its own (TVBackgroundCalls) while
// the window's thread goes on serving its event loop: the windows stay
// painted, timers and sockets keep running. User input waits at first; once
// the work takes longer than a moment, a busy window with Cancel takes it
// (application-modal, so that nothing else is started meanwhile).
class TVBackgroundWait {
public:
    static constexpr std::chrono::milliseconds kQuietPeriod{300};

    // The work's result; nullopt when the user cancelled (the work then runs
    // to its end on its own and its result is dropped).
    template <class Result>
    static std::optional<Result> Run(QWidget *parent, const QString &text, std::function<Result()> work)
    {
        QObject receiver; // gone after a cancel: the result finds nobody
        QEventLoop loop;
        std::optional<Result> result;
        TVBackgroundCalls::Run<Result>(&receiver, std::move(work), [&](const Result &done) {
            result = done;
            loop.quit();
        });
        if (!Wait(parent, text, loop, [&] { return result.has_value(); }))
            return std::nullopt;
        return result;
    }

private:
    // Runs loop until done() holds; false when the user cancelled first.
    static bool Wait(QWidget *parent, const QString &text, QEventLoop &loop, const std::function<bool()> &done);
};
