#pragma once

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>

// The one way the desktop program asks or tells the user something in a
// modal box. The caption is the application title unless one is given.
// Each call returns the button chosen (Ok for a box with only Ok).
//
// Tests never see a real box: setNextAnswer queues the answers of the next
// calls, and a test fixture installs an unanswered handler, which a call with
// no queued answer reaches instead of a modal loop (so a test that forgot an
// answer fails instead of hanging). Every call is recorded for the test to
// check its texts. Main thread only.
class MessageBox {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    // Question icon; Yes and No unless told otherwise.
    static Button question(QWidget *parent, const QString &text, Buttons buttons = Buttons(Button::Yes | Button::No),
                           Button defaultButton = Button::NoButton, const QString &caption = {});
    // Warning icon. Questions before destructive commands use it with Yes, No
    // and No as the default.
    static Button warning(QWidget *parent, const QString &text, Buttons buttons = Button::Ok,
                          Button defaultButton = Button::NoButton, const QString &caption = {});
    // Error icon.
    static Button error(QWidget *parent, const QString &text, Buttons buttons = Button::Ok,
                        Button defaultButton = Button::NoButton, const QString &caption = {});
    // Information icon.
    static Button information(QWidget *parent, const QString &text, Buttons buttons = Button::Ok,
                              Button defaultButton = Button::NoButton, const QString &caption = {});

    // ---- Test support ---------------------------------------------------

    struct Call {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption;
        QString text;
        Buttons buttons;
        Button defaultButton = Button::NoButton;
        // The window the box stands over (OverWindow of the parent).
        QPointer<QWidget> over;
    };
    using UnansweredHandler = std::function<Button(const Call &)>;

    // The answer of the next call that has none queued before it.
    static void setNextAnswer(Button answer);
    // Decides a call that finds no queued answer; while one is installed no
    // real box is ever shown. An empty handler brings the real boxes back.
    static void setUnansweredHandler(UnansweredHandler handler);
    // Queued answers that no call has taken yet.
    static int pendingAnswers();
    // Every call since the last reset, in order.
    static QList<Call> calls();
    // Forgets queued answers and recorded calls (the handler stays).
    static void reset();

    // The window a box with this parent stands over: the parent's own
    // window once it is shown; for one not shown yet (a dialog that refuses
    // to open while it sets itself up) the window that opened it, and so on;
    // null (the middle of the screen) when none of them is shown.
    static QWidget *OverWindow(QWidget *parent);

private:
    static Button Show(QWidget *parent, QMessageBox::Icon icon, const QString &text, Buttons buttons,
                       Button defaultButton, const QString &caption);
};
