#pragma once

// A dialog journey on a fresh gateway database (SQLite, and PostgreSQL when
// the test command started one): the dialogs get a context whose connection
// and mailbox are the test's own, as the main window hands them its own.
// Message boxes, file dialogs and modal dialogs are guarded as in
// WidgetTest: one the test did not answer fails it.

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "desktop/main/coreprop.h"
#include "store/db_fixture.h"

#include "desktop/widget_test.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

class PhonebookDialogTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        m_guards.SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_context.SetConnection(&Connection());
        m_context.SetContainer(&m_mailbox);
    }

    void TearDown() override
    {
        m_guards.TearDown();
        DatabaseTest::TearDown();
    }

    // A control of the window by its object name; fails the test when absent.
    template <class Control>
    static Control *Find(QWidget &window, const char *name)
    {
        Control *control = window.findChild<Control *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << "no control " << name;
        return control;
    }

    // Replaces the text of an edit box as the user would type it.
    static void Type(QWidget &window, const char *edit, const QString &text)
    {
        QLineEdit *box = Find<QLineEdit>(window, edit);
        ASSERT_NE(box, nullptr);
        box->clear();
        QTest::keyClicks(box, text);
    }

    static void Click(QWidget &window, const char *name)
    {
        if (auto *button = Find<QAbstractButton>(window, name))
            QTest::mouseClick(button, Qt::LeftButton);
    }

    // The change notices dialogs posted for the main window, by table code.
    QList<int> TakeNotices()
    {
        QList<int> tables;
        TVItemList_GSMObject results;
        m_mailbox.TakeAllResults(results);
        for (int i = 0; i < results.GetCount(); ++i) {
            if (const auto *notice = dynamic_cast<const TVGSMServerLogEventDB *>(results.GetItem(i)))
                tables << notice->GetTable();
        }
        return tables;
    }

    // Message boxes shown since the last look, as "caption|text".
    static QStringList TakeMessages()
    {
        QStringList texts;
        for (const MessageBox::Call &call : MessageBox::calls())
            texts << call.caption + u'|' + call.text;
        MessageBox::reset();
        return texts;
    }

    TVCoreProp m_context;
    TVGSMObjectContainer m_mailbox;

private:
    // WidgetTest's answer guards, on a database fixture.
    class Guards : public WidgetTest {
    public:
        using WidgetTest::SetUp;
        using WidgetTest::TearDown;
        void TestBody() override {}
    };
    Guards m_guards;
};
