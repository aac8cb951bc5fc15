/*
 * Shows modal message boxes and lets tests answer them. The four public functions differ only in
 * icon and pass everything to Show. Show records the call, then answers from the queue, then from
 * the unanswered handler, and only then runs a real QMessageBox. All of this shares one script
 * state, created on first use.
 */
#include "desktop/main/modal/message_box.h"

#include "desktop/main/application_title.h"
#include "desktop/main/form0.h"

#include <QQueue>

namespace {
struct ScriptState {
    QQueue<MessageBox::Button> answers;
    MessageBox::UnansweredHandler unanswered;
    QList<MessageBox::Call> calls;
};

// Function-local static: built on the first call and shared by every box and every test until the
// program ends.
ScriptState &Script()
{
    static ScriptState state;
    return state;
}
} // namespace

MessageBox::Button MessageBox::question(QWidget *parent, const QString &text, Buttons buttons, Button defaultButton,
                                        const QString &caption)
{
    return Show(parent, QMessageBox::Question, text, buttons, defaultButton, caption);
}

MessageBox::Button MessageBox::warning(QWidget *parent, const QString &text, Buttons buttons, Button defaultButton,
                                       const QString &caption)
{
    return Show(parent, QMessageBox::Warning, text, buttons, defaultButton, caption);
}

MessageBox::Button MessageBox::error(QWidget *parent, const QString &text, Buttons buttons, Button defaultButton,
                                     const QString &caption)
{
    return Show(parent, QMessageBox::Critical, text, buttons, defaultButton, caption);
}

MessageBox::Button MessageBox::information(QWidget *parent, const QString &text, Buttons buttons,
                                           Button defaultButton, const QString &caption)
{
    return Show(parent, QMessageBox::Information, text, buttons, defaultButton, caption);
}

MessageBox::Button MessageBox::Show(QWidget *parent, QMessageBox::Icon icon, const QString &text, Buttons buttons,
                                    Button defaultButton, const QString &caption)
{
    // The window is worked out before the call is recorded, so Call::over is the same widget the
    // real box would get as its parent.
    QWidget *over = OverWindow(parent);
    const Call call{icon, caption.isEmpty() ? ApplicationTitle() : caption, text, buttons, defaultButton, over};
    ScriptState &script = Script();
    script.calls.append(call);
    // A queued answer wins even while a handler is installed; the handler sees only calls left
    // without an answer.
    if (!script.answers.isEmpty())
        return script.answers.dequeue();
    if (script.unanswered)
        return script.unanswered(call);

    QMessageBox box(icon, call.caption, text, buttons, over);
    // NoButton leaves the choice of default to QMessageBox itself.
    if (defaultButton != Button::NoButton)
        box.setDefaultButton(defaultButton);
    // exec returns the StandardButton value of the pressed button, which is cast back to Button.
    const int chosen = box.exec();
    // Closing the box with the window's close button gives its escape button.
    return static_cast<Button>(chosen);
}

QWidget *MessageBox::OverWindow(QWidget *parent)
{
    // Climbs until it finds a visible window. For a hidden main window whose child dialog is also
    // hidden, it goes dialog, then its owner, then that owner's parent, and returns null when the
    // chain runs out.
    for (QWidget *widget = parent; widget;) {
        QWidget *window = widget->window();
        if (window->isVisible())
            return window;
        // A dialog of the program has no parent widget; it remembers its owner.
        const auto *dialog = qobject_cast<const TForm0 *>(window);
        // qobject_cast gives null for windows that are not TForm0, which fall back to their parent
        // widget.
        widget = dialog ? dialog->GetOwner() : window->parentWidget();
    }
    return nullptr;
}

void MessageBox::setNextAnswer(Button answer) { Script().answers.enqueue(answer); }

void MessageBox::setUnansweredHandler(UnansweredHandler handler) { Script().unanswered = std::move(handler); }

int MessageBox::pendingAnswers() { return int(Script().answers.size()); }

QList<MessageBox::Call> MessageBox::calls() { return Script().calls; }

// The unanswered handler is left in place; only setUnansweredHandler with an empty handler removes
// it.
void MessageBox::reset()
{
    Script().answers.clear();
    Script().calls.clear();
}
