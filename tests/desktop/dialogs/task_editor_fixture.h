#pragma once

#include "desktop/dialogs/tasks/form_sms_task.h"
#include "desktop/dialogs/tasks/formsms_smstask.h"
#include "desktop/dialogs/tasks/task_editor_rules.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/coreprop.h"

#include "desktop/widget_test.h"
#include "tasks/task_fixture.h"

#include "tasks/task_types.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

// Journeys through the task editor on each database: the controls are driven
// as a user drives them and the stored TASK and member rows are checked.
class TaskEditorJourneyTest : public WidgetTestOf<TaskDatabaseTest> {
protected:
    void SetUp() override
    {
        WidgetTestOf<TaskDatabaseTest>::SetUp();
        m_context.SetConnection(&Connection());
    }

    void TearDown() override
    {
        m_editor.reset();
        WidgetTestOf<TaskDatabaseTest>::TearDown();
    }

    void AddDevice(const QString &code)
    {
        AddDeviceRow({.code = code, .autoConnect = 0});
    }

    TFormSMSTask &Open(FormMode mode, const QString &key = {})
    {
        m_editor = TForm0::Create<TFormSMSTask>(nullptr, {}, key, mode, &m_context);
        m_editor->show();
        return *m_editor;
    }

    template <class W>
    static W *FindIn(QWidget &root, const char *name)
    {
        W *widget = root.findChild<W *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    template <class W>
    W *Find(const char *name)
    {
        return FindIn<W>(*m_editor, name);
    }

    void Click(const char *name) { ClickIn(*m_editor, name); }

    // Check boxes and radio buttons take clicks on their indicator and text
    // only, which a stretched layout moves off the widget's centre.
    static void ClickIn(QWidget &root, const char *name)
    {
        QAbstractButton *button = FindIn<QAbstractButton>(root, name);
        ASSERT_NE(button, nullptr);
        const bool pushButton = qobject_cast<QPushButton *>(button) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton, {},
                          pushButton ? button->rect().center() : QPoint(6, button->height() / 2));
    }

    void Retype(QWidget *box, const QString &text)
    {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    void ShowPage(const char *name) { Find<QTabWidget>("PageControlMain")->setCurrentWidget(Find<QWidget>(name)); }

    int Count(const QString &table, const QString &taskId)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TASKID=?").arg(table), {taskId}).toInt();
    }

    // The TASKID of the one row with the name; empty (and a failure) when
    // there is not exactly one.
    QString IdOfName(const QString &name)
    {
        const QStringList ids = Texts(QStringLiteral("SELECT TASKID FROM TASK WHERE TASKNAME='%1'").arg(name));
        EXPECT_EQ(ids.size(), 1) << name.toStdString();
        return ids.value(0);
    }

    // An event task with one member in each list, stored as the engine reads it.
    QString StoreEventTask(const QString &name)
    {
        TVCompositeTask task;
        task.SetID(TVBase::NewGuidText());
        task.SetTaskName(name);
        task.SetTaskMode(tmEvent);
        task.SetTaskEnabled(true);
        task.SetEnableSMSTask(true);
        task.SetKeywordFilter(QStringLiteral("STOP;END"));
        task.SetKeywordFilterType(kfMatchAllCase);
        task.SetUseSenderBlackList(true);
        task.SetUseDeviceWhiteList(true);
        task.GetRecipients().Add(Recipient(rtMobileNumber, QStringLiteral("+4915112345678")));
        TaskTesting::AddSender(task.GetSenderBlackList(), rtMobileNumber, QStringLiteral("+4917000000"));
        TaskTesting::AddDevice(task.GetDeviceWhiteList(), QStringLiteral("GSM1"));
        StoreTask(task);
        return task.GetID();
    }

    TVCoreProp m_context;
    std::unique_ptr<TFormSMSTask> m_editor;
};

