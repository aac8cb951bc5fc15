#pragma once

// Base fixture of the desktop program's widget tests.
//
// One QApplication serves the whole test program (the offscreen platform
// unless QT_QPA_PLATFORM names another). Nothing modal ever waits for a
// person: message boxes and file dialogs take the answers a test queued
// (MessageBox::setNextAnswer, FileDialog::setNextFileName), and a modal
// dialog runs the test's modal runner (RunModalWith). A box, file dialog or
// modal dialog that the test did not answer fails the test and is answered
// with its default button, "cancelled" or Rejected; so does an answer queued
// but never asked for.

#include "desktop/main/form0.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace widgettest {

class Application : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "widget_tests";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

inline ::testing::Environment *const g_application = ::testing::AddGlobalTestEnvironment(new Application);

} // namespace widgettest

// Base is the GoogleTest fixture underneath: ::testing::Test, or a
// parameterised fixture such as a database test.
template <class Base>
class WidgetTestOf : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        MessageBox::reset();
        FileDialog::reset();
        MessageBox::setUnansweredHandler([](const MessageBox::Call &call) {
            ADD_FAILURE() << "message box not answered by the test: \"" << call.text.toStdString() << '"';
            return call.defaultButton;
        });
        FileDialog::setUnansweredHandler([](const FileDialog::Call &call) {
            ADD_FAILURE() << "file dialog not answered by the test (filter \"" << call.filter.toStdString()
                          << "\")";
            return QString();
        });
        TForm0::SetModalRunner([](TForm0 &dialog) {
            ADD_FAILURE() << "modal dialog " << dialog.metaObject()->className()
                          << " shown without a modal runner of the test";
            return int(QDialog::Rejected);
        });
    }

    void TearDown() override
    {
        EXPECT_EQ(MessageBox::pendingAnswers(), 0) << "a message box answer was queued but never asked for";
        EXPECT_EQ(FileDialog::pendingAnswers(), 0) << "a file name was queued but never asked for";
        MessageBox::reset();
        FileDialog::reset();
        MessageBox::setUnansweredHandler({});
        FileDialog::setUnansweredHandler({});
        TForm0::SetModalRunner({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Base::TearDown();
    }

    // The next modal dialogs run runner instead of a modal loop: it gets the
    // dialog, shown, and returns its result.
    static void RunModalWith(TForm0::ModalRunner runner) { TForm0::SetModalRunner(std::move(runner)); }
};

using WidgetTest = WidgetTestOf<::testing::Test>;
