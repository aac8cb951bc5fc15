/*
 * Tests the program's entry point, RunDesktopProgram, from two sides. Anything thrown by the
 * registration callback it is given must end in exactly one critical message box with the fixed
 * caption and the exception's text, and the program must still return zero. A second test starts
 * the event loop, opens a document window from the main window's registry, closes only the main
 * window, and expects the loop to end with the application title set.
 */
#include "desktop/main/application_title.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/desktop_entry.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/mainwindow.h"

#include "probe_dialog.h"
#include "desktop/widget_test.h"

#include <QTimer>

#include <functional>
#include <stdexcept>

namespace {

class DesktopEntryTest : public WidgetTest {};

struct StartupFailure {
    const char *name;
    std::function<void()> raise;
    const char *shownText;
};

// Names each case in gtest output by its name rather than by the bytes of the struct.
void PrintTo(const StartupFailure &c, std::ostream *os) { *os << c.name; }

class DesktopEntryFailureTest : public DesktopEntryTest, public ::testing::WithParamInterface<StartupFailure> {};

TEST_P(DesktopEntryFailureTest, IsShownInAnErrorBoxAndTheProgramReturnsZero)
{
    const StartupFailure &c = GetParam();
    // Presets the answer for the one box the failure should open, so the run can end without a
    // user.
    MessageBox::setNextAnswer(MessageBox::Button::Ok);

    // The callback is where forms get registered, so throwing from it fails startup before the
    // window is used.
    const int rc = RunDesktopProgram(*qApp, [&](TVDialogRegistry &) { c.raise(); });

    EXPECT_EQ(rc, 0);
    const QList<MessageBox::Call> calls = MessageBox::calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].icon, QMessageBox::Critical);
    EXPECT_EQ(calls[0].caption, QStringLiteral("Quelvo"));
    EXPECT_EQ(calls[0].text.toStdString(), std::string(c.shownText));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DesktopEntryFailureTest,
    ::testing::Values(StartupFailure{"Exception", [] { throw std::runtime_error("settings file unreadable"); },
                                     "settings file unreadable"},
                      StartupFailure{"NotAnException", [] { throw 42; }, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DesktopEntryTest, RunsUntilTheMainWindowClosesEvenWithADocumentWindowOpen)
{
    // Set to another value first, so the check after the run shows that RunDesktopProgram sets the
    // title itself.
    SetApplicationTitle(QStringLiteral("something else"));
    // Held outside the lambda so the document outlives the loop and can be checked after
    // RunDesktopProgram returns.
    std::unique_ptr<TForm0> document;
    bool timedOut = false;
    QString titleWhileRunning;

    // A zero-delay single shot runs only once the loop inside RunDesktopProgram has started and
    // the main window is shown.
    QTimer::singleShot(0, qApp, [&] {
        titleWhileRunning = ApplicationTitle();
        TForm1 *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TForm1 *>(w))
                window = f;
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        // The registry only holds ProbeDialog for NewContact because of the callback passed below,
        // so a null result means the registration did not happen.
        document = window->GetDialogRegistry().CreateForm(FormMode::NewContact, window, {}, {},
                                                          &window->GetCoreProp());
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(ShowWhenReady(*document));
        // Only the main window is closed while the document window stays open; the loop must still
        // end.
        window->close();
    });
    // Only reached when closing the main window did not end the loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(0);
    });
    guard.start(std::chrono::seconds(20));

    const int rc = RunDesktopProgram(*qApp, [](TVDialogRegistry &registry) {
        registry.RegisterForm<ProbeDialog>({FormMode::NewContact});
    });

    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(titleWhileRunning, QStringLiteral("Quelvo"));
    ASSERT_NE(document, nullptr);
}

} // namespace
