#pragma once

// The message window on a fresh gateway database (SQLite, and PostgreSQL
// when the test command started one), opened the way the main window opens
// it: owned by a real main window whose dialog context carries the test's
// connection. Message boxes and file dialogs take the answers a test queued.

#include "core/manual_clock.h"
#include "core/pdu_samples.h"
#include "desktop/dialogs/messages/formsms.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/mainwindow.h"
#include "desktop/widget_test.h"
#include "store/inbox_adapter.h"
#include "store/outboxmaster_adapter.h"
#include "store/sendqueue_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

class MessageWindowTest : public WidgetTestOf<SendQueueTest> {
protected:
    void SetUp() override
    {
        WidgetTestOf<SendQueueTest>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        TVMainWindowOptions options;
        options.clock = &m_clock;
        m_main = std::make_unique<TForm1>(m_registry, options);
        m_main->GetCoreProp().SetConnection(&Connection());
    }

    void TearDown() override
    {
        m_windows.clear();
        m_main.reset();
        WidgetTestOf<SendQueueTest>::TearDown();
    }

    void AddDevice(const QString &code)
    {
        AddDeviceRow({.code = code, .autoConnect = 0});
    }

    // A received SMS as the engine stores it; its INBOXID.
    QString AddReceived(const QByteArray &pdu, const QString &device = QStringLiteral("GSM1"))
    {
        auto message = std::make_unique<TGSMSInbox>();
        message->SetPDU(pdu);
        message->SetDeviceCode(device);
        message->SetIMSI(QStringLiteral("262011234567890"));
        message->SetSMSType(0);
        message->SetSMSStatus(0);
        message->SetReceivedDate(QDateTime(QDate(2025, 3, 12), QTime(14, 52, 0)));
        const QString id = message->GetID();
        TVDBItemList_SMSInbox inbox;
        inbox.SetConnection(Db());
        EXPECT_TRUE(inbox.Insert(message.get())) << inbox.GetLastError().text.toStdString();
        return id;
    }

    // Part number of a three-part message with reference 2A.
    QString AddPart(const QString &text, int number, const QString &device = QStringLiteral("GSM1"))
    {
        return AddReceived(PduSamples::Deliver(text, 0, "0500032A03" + QByteArray::number(number).rightJustified(2, '0')),
                           device);
    }

    // A message received in three parts, "Hello " "big " "world"; the INBOXID
    // of its second part.
    QString AddThreePartMessage()
    {
        AddPart(QStringLiteral("Hello "), 1);
        const QString second = AddPart(QStringLiteral("big "), 2);
        AddPart(QStringLiteral("world"), 3);
        return second;
    }

    // The window as the main window would create it; null when the test
    // should not keep it. Shown when it is ready.
    TFormSMS *Open(FormMode mode, const QStringList &parameters = {}, const QString &key = {})
    {
        auto window = TForm0::Create<TFormSMS>(m_main.get(), parameters, key, mode, &m_main->GetCoreProp());
        ShowWhenReady(*window);
        m_windows.push_back(std::move(window));
        return m_windows.back().get();
    }

    template <class Control>
    static Control *Child(TFormSMS *window, const char *name)
    {
        Control *control = window->findChild<Control *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << "no control " << name;
        return control;
    }

    static void Click(TFormSMS *window, const char *name)
    {
        if (auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(name))) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        QAction *action = Child<QAction>(window, name);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }

    static void Type(TFormSMS *window, const char *name, const QString &text)
    {
        QWidget *edit = Child<QWidget>(window, name);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, text);
    }

    static void ShowSourcePage(TFormSMS *window, const char *page)
    {
        auto *pages = Child<QTabWidget>(window, "PageControlContactSource");
        pages->setCurrentWidget(Child<QWidget>(window, page));
    }

    // Selects the rows of a grid that show one of texts in a cell.
    static void SelectRows(TFormSMS *window, const char *grid, const QStringList &texts)
    {
        auto *view = Child<QTableView>(window, grid);
        ASSERT_NE(view, nullptr);
        QAbstractItemModel *model = view->model();
        while (model->canFetchMore({}))
            model->fetchMore({});
        view->clearSelection();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                if (texts.contains(model->index(row, column).data().toString())) {
                    view->selectionModel()->select(model->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    break;
                }
            }
        }
    }

    static QString Panel(TFormSMS *window, int index)
    {
        auto *label = Child<QLabel>(window, QStringLiteral("StatusBarMainPanel%1").arg(index).toLatin1().constData());
        return label ? label->text() : QString();
    }

    // Change notices the window posted into the main window's mailbox.
    int OutboxNotices()
    {
        return m_main->GetMailbox().CountResultsOfKind(gokLogEventDB);
    }

    TVManualClock m_clock;
    TVDialogRegistry m_registry;
    std::unique_ptr<TForm1> m_main;
    std::vector<std::unique_ptr<TFormSMS>> m_windows;
};
