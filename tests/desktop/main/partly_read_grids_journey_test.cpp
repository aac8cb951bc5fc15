// The window's grids hold more rows than one page (contacts, groups, tasks,
// blocked numbers: the first page shown, the rest still to fetch) while
// another connection writes. Then the window saves through its own dialogs
// on its own connection: a new device, a new task. A grid that kept its
// statement part way would keep the snapshot it began on, and on SQLite
// every save of the window would fail with "database is locked" until the
// program was restarted.

#include "window_journey_fixture.h"

#include "desktop/dialogs/register_dialogs.h"
#include "store/db/db_transaction.h"

#include "store/open_statements.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

namespace {

// What a grid reads before the user scrolls.
constexpr int kFirstPage = 256;

class PartlyReadGridsJourney : public WindowJourney {
protected:
    void SetUp() override
    {
        WindowJourney::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The real dialogs, and with them the blocked-number page.
        RegisterDesktopDialogs(m_registry);
    }

    // rows rows in each table a grid of the window shows, in one go.
    void FillGridTables(int rows)
    {
        TVDBTransaction scope(Db());
        ASSERT_TRUE(scope.IsActive());
        for (int i = 0; i < rows; ++i) {
            const QString n = QString::number(i).rightJustified(4, u'0');
            AddContact(QStringLiteral("{C%1}").arg(n), QStringLiteral("Contact %1").arg(n), QStringLiteral("+49170") + n);
            Exec(QStringLiteral("INSERT INTO CONTACTGROUP(CONTACTGROUPID,CONTACTNAME) VALUES(?,?)"),
                 {QStringLiteral("{G%1}").arg(n), QStringLiteral("Group %1").arg(n)});
            Exec(QStringLiteral("INSERT INTO TASK(TASKID,TASKNAME,TASKMODE,TASKENABLED,INTERVAL,CYCLETOLERANCE) "
                                "VALUES(?,?,3,0,1,10)"),
                 {QStringLiteral("{T%1}").arg(n), QStringLiteral("Task %1").arg(n)});
            Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES(?,?)"),
                 {QStringLiteral("{B%1}").arg(n), QStringLiteral("+49171") + n});
        }
        ASSERT_TRUE(scope.Commit()) << scope.GetError().text.toStdString();
    }

    // The rows under a grid of the window, below its proxies.
    static QAbstractItemModel *RowsOf(QTableView *grid)
    {
        QAbstractItemModel *model = grid ? grid->model() : nullptr;
        while (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
            model = proxy->sourceModel();
        return model;
    }

    template <class Control>
    static Control *Find(QWidget &window, const char *name)
    {
        Control *control = window.findChild<Control *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // The dialog the action opens, filled in and saved; its result.
    int SaveThrough(const char *action, const std::function<void(TForm0 &)> &fill)
    {
        int result = -1;
        RunModalWith([&](TForm0 &dialog) {
            fill(dialog);
            if (auto *save = Find<QAbstractButton>(dialog, "ButtonSave"))
                save->click();
            result = dialog.result();
            return result;
        });
        Action(action)->trigger();
        RunModalWith({});
        return result;
    }

    static void Retype(QLineEdit *edit, const QString &text)
    {
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

TEST_P(PartlyReadGridsJourney, TheWindowSavesAfterAnotherConnectionWrote)
{
    const int rows = kFirstPage + 44;
    FillGridTables(rows);
    OpenWindow();
    const struct {
        const char *name;
        QAbstractItemModel *model;
        int saved; // rows the window adds below
    } grids[] = {
        {"contacts", Views().Contacts().GetDataSet(), 0},
        {"groups", Views().Groups().GetDataSet(), 0},
        {"tasks", Views().Tasks().GetDataSet(), 1},
        {"blocked numbers", RowsOf(m_window->findChild<QTableView *>(QStringLiteral("DBGrid_NumberBlocked"))), 0},
    };
    for (const auto &grid : grids) {
        SCOPED_TRACE(grid.name);
        ASSERT_NE(grid.model, nullptr);
        EXPECT_EQ(grid.model->rowCount(), kFirstPage);
        EXPECT_TRUE(grid.model->canFetchMore({})) << "more rows than one page";
    }
    EXPECT_EQ(StatementsPartWay(m_window->GetConnection().Database()), 0)
        << "a grid keeps a statement (and its snapshot) open on the window's connection";

    // Another connection writes: the engine storing a received message.
    AddReceived(Received(QStringLiteral("{NEW}")));

    // A new device through the device page's Add.
    EXPECT_EQ(SaveThrough("actionGSMServiceAdd",
                          [](TForm0 &dialog) {
                              Retype(Find<QLineEdit>(dialog, "EditSMSServiceSettings_DeviceCode"),
                                     QStringLiteral("GSMNEW"));
                              if (auto *port = Find<QComboBox>(dialog, "ComboBoxSMSServiceSettings_COMPort"))
                                  port->setEditText(QStringLiteral("/dev/ttyUSB7"));
                          }),
              int(QDialog::Accepted));
    EXPECT_EQ(Count(QStringLiteral("SMSSERVICE"), QStringLiteral("DEVICECODE=?"), {QStringLiteral("GSMNEW")}), 1);

    // Another write from elsewhere, then a new task through the task editor.
    AddReceived(Received(QStringLiteral("{NEWER}")));
    EXPECT_EQ(SaveThrough("actionSMSTaskNew",
                          [](TForm0 &dialog) {
                              Retype(Find<QLineEdit>(dialog, "EditTaskName"), QStringLiteral("Saved after others wrote"));
                          }),
              int(QDialog::Accepted));
    EXPECT_EQ(Count(QStringLiteral("TASK"), QStringLiteral("TASKNAME=?"), {QStringLiteral("Saved after others wrote")}), 1);
    EXPECT_TRUE(MessageBox::calls().isEmpty()) << MessageBox::calls().value(0).text.toStdString();

    // The grids still page on: the next rows (the new task among them), and
    // no statement left open.
    for (const auto &grid : grids) {
        SCOPED_TRACE(grid.name);
        grid.model->fetchMore({});
        EXPECT_EQ(grid.model->rowCount(), rows + grid.saved);
        EXPECT_FALSE(grid.model->canFetchMore({}));
    }
    EXPECT_EQ(StatementsPartWay(m_window->GetConnection().Database()), 0);
}

QUELVO_DATABASE_SUITE(PartlyReadGridsJourney);

} // namespace
