/*
 * Tests the rule that decides which form modes open a document window, and the document window
 * list that opens, reuses, places and frees those windows. A parameterised table checks the accept
 * rule on mode, key and parameter list alone. The list tests use a shown main widget and a
 * registry holding the probe dialog for six modes. Each Open passes the accept rule, then asks the
 * registry for a factory, then needs a ready form, and returns either the shown window or null.
 * Closed windows leave the list and are freed when a later Open runs.
 */
#include "desktop/main/coreprop.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/documents/document_windows.h"

#include "probe_dialog.h"
#include "desktop/widget_test.h"

#include <QPointer>

namespace {

// ---- Which calls open anything ---------------------------------------------

struct AcceptCase {
    // withKey and withList choose between empty and non-empty arguments, and accepted is what
    // Accepts must return for them.
    const char *name;
    FormMode mode;
    bool withKey;
    bool withList;
    bool accepted;
};

void PrintTo(const AcceptCase &c, std::ostream *os) { *os << c.name; }

class DocumentAcceptTest : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(DocumentAcceptTest, ModeAndArgumentsDecide)
{
    const AcceptCase &c = GetParam();
    // An empty list and a null QString stand for a missing parameter list or key.
    const QStringList list = c.withList ? QStringList{QStringLiteral("x")} : QStringList();
    const QString key = c.withKey ? QStringLiteral("{K}") : QString();
    EXPECT_EQ(TVDocumentRules::Accepts(c.mode, list, key), c.accepted);
}

// Some modes open with no arguments at all. View, open, forward and template modes need a key.
// Reply and sending to recipients need a list, and a key does not replace it. Settings is no
// document even with both.
INSTANTIATE_TEST_SUITE_P(
    Calls, DocumentAcceptTest,
    ::testing::Values(AcceptCase{"NewSmsAlways", FormMode::NewSms, false, false, true},
                      AcceptCase{"NewGroupAlways", FormMode::NewContactGroup, false, false, true},
                      AcceptCase{"OpenGroupAlways", FormMode::OpenContactGroup, false, false, true},
                      AcceptCase{"NewContactAlways", FormMode::NewContact, false, false, true},
                      AcceptCase{"BlockedNumbersAlways", FormMode::AddBlockedNumbers, false, false, true},
                      AcceptCase{"ViewWithKey", FormMode::ViewInboxSms, true, false, true},
                      AcceptCase{"ViewWithoutKey", FormMode::ViewInboxSms, false, true, false},
                      AcceptCase{"OpenContactWithoutKey", FormMode::OpenContact, false, false, false},
                      AcceptCase{"ForwardWithKey", FormMode::Forward, true, false, true},
                      AcceptCase{"TemplateWithoutKey", FormMode::EditTemplate, false, false, false},
                      AcceptCase{"ReplyWithList", FormMode::Reply, false, true, true},
                      AcceptCase{"ReplyWithoutList", FormMode::Reply, true, false, false},
                      AcceptCase{"ToGroupsWithoutList", FormMode::NewSmsToRecipients, true, false, false},
                      AcceptCase{"SettingsNotADocument", FormMode::AppSettings, true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The open-window list --------------------------------------------------

class DocumentWindowsTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The main widget's geometry is the reference for centring a window that is brought
        // forward.
        m_main.setGeometry(100, 100, 800, 600);
        m_main.show();
        // NewContact is left out, so a mode the rules accept can still fail for lack of a factory.
        m_registry.RegisterForm<ProbeDialog>({FormMode::ViewInboxSms, FormMode::OpenOutboxSms, FormMode::Reply,
                                              FormMode::OpenContact, FormMode::OpenContactGroup, FormMode::NewSms});
        // The list keeps the registry and looks factories up at each Open, so registrations made
        // later in a test still take effect.
        m_documents = std::make_unique<TVDocumentWindows>(m_registry, &m_main, &m_context);
    }
    void TearDown() override
    {
        // The list and its windows are freed before the base teardown runs.
        m_documents.reset();
        WidgetTest::TearDown();
    }

    QWidget m_main;
    TVDialogRegistry m_registry;
    TVCoreProp m_context;
    std::unique_ptr<TVDocumentWindows> m_documents;
};

TEST_F(DocumentWindowsTest, OpensTheRegisteredDialogShownWithTheCallersArguments)
{
    // A view mode is accepted on its key alone, with an empty parameter list.
    TForm0 *window = m_documents->Open(FormMode::ViewInboxSms, &m_main, {}, QStringLiteral("{IN}"));

    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->GetMode(), FormMode::ViewInboxSms);
    EXPECT_EQ(window->GetKey(), QStringLiteral("{IN}"));
    EXPECT_EQ(window->GetOwner(), &m_main);
    EXPECT_EQ(window->GetCoreProp(), &m_context);
    EXPECT_EQ(m_documents->Count(), 1);
}

TEST_F(DocumentWindowsTest, OpeningTheSameDocumentAgainBringsTheFirstWindowToTheCentre)
{
    TForm0 *first = m_documents->Open(FormMode::OpenOutboxSms, &m_main, {}, QStringLiteral("{OUT}"));
    ASSERT_NE(first, nullptr);
    // This gives the window a known size. Centring it on the main widget then means 100 + 800/2 -
    // 200/2 = 400 across and 100 + 600/2 - 100/2 = 350 down.
    first->resize(200, 100);
    first->move(0, 0);

    TForm0 *again = m_documents->Open(FormMode::OpenOutboxSms, &m_main, {}, QStringLiteral("{OUT}"));

    // The same mode and key return the window already open, and the count stays at one.
    EXPECT_EQ(again, first);
    EXPECT_EQ(m_documents->Count(), 1);
    const QRect main = m_main.geometry();
    EXPECT_EQ(first->pos(), QPoint(main.left() + main.width() / 2 - 100, main.top() + main.height() / 2 - 50));
}

TEST_F(DocumentWindowsTest, ARecordOfAnotherKindWithTheSameKeyGetsAWindowOfItsOwn)
{
    // Ids are texts other applications choose: an inbox row and an outbox
    // message, or a contact and a group, may carry the same one.
    TForm0 *inbox = m_documents->Open(FormMode::ViewInboxSms, &m_main, {}, QStringLiteral("1"));
    TForm0 *outbox = m_documents->Open(FormMode::OpenOutboxSms, &m_main, {}, QStringLiteral("1"));
    TForm0 *contact = m_documents->Open(FormMode::OpenContact, &m_main, {}, QStringLiteral("1"));
    TForm0 *group = m_documents->Open(FormMode::OpenContactGroup, &m_main, {}, QStringLiteral("1"));

    ASSERT_NE(inbox, nullptr);
    ASSERT_NE(outbox, nullptr);
    ASSERT_NE(contact, nullptr);
    ASSERT_NE(group, nullptr);
    // Reuse matches mode and key together, so four modes sharing the key "1" give four windows.
    EXPECT_NE(inbox, outbox);
    EXPECT_NE(contact, group);
    EXPECT_EQ(outbox->GetMode(), FormMode::OpenOutboxSms);
    EXPECT_EQ(group->GetMode(), FormMode::OpenContactGroup);
    EXPECT_EQ(m_documents->Count(), 4);
}

TEST_F(DocumentWindowsTest, AReplyAlwaysOpensANewWindowWhereItsOwnerIs)
{
    QWidget owner;
    owner.move(321, 123);
    // A reply carries its source in the parameter list and has no key, so nothing matches it for
    // reuse. Each Open makes a new window placed at the owner's position.
    TForm0 *first = m_documents->Open(FormMode::Reply, &owner, {QStringLiteral("{IN}")}, QString());
    TForm0 *second = m_documents->Open(FormMode::Reply, &owner, {QStringLiteral("{IN}")}, QString());

    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->pos(), owner.pos());
}

TEST_F(DocumentWindowsTest, CallsItDoesNotAcceptOrCannotServeOpenNothing)
{
    // The accept rule refuses these: a view without a key and a reply without a list.
    EXPECT_EQ(m_documents->Open(FormMode::ViewInboxSms, &m_main, {}, QString()), nullptr);
    EXPECT_EQ(m_documents->Open(FormMode::Reply, &m_main, {}, QStringLiteral("{IN}")), nullptr);
    // Registered by nobody.
    EXPECT_EQ(m_documents->Open(FormMode::NewContact, &m_main, {}, QString()), nullptr);
    EXPECT_EQ(m_documents->Count(), 0);
}

TEST_F(DocumentWindowsTest, ADialogThatCouldNotSetItselfUpIsFreedAtOnce)
{
    // This replaces the factory after SetUp. A form whose setup reports NotReady is freed, and
    // Open returns null without counting it.
    m_registry.RegisterForm(FormMode::OpenContact, [](QWidget *owner, const QStringList &parameters,
                                                      const QString &key, FormMode mode, TVCoreProp *context) {
        return std::unique_ptr<TForm0>(
            TForm0::Create<ProbeDialog>(owner, parameters, key, mode, context, SetupOutcome::NotReady));
    });

    EXPECT_EQ(m_documents->Open(FormMode::OpenContact, &m_main, {}, QStringLiteral("{C}")), nullptr);
    EXPECT_EQ(m_documents->Count(), 0);
}

TEST_F(DocumentWindowsTest, ClosedWindowsAreFreedAtTheNextOpening)
{
    QList<QPointer<TForm0>> closed;
    for (const char *key : {"a", "b", "c"}) {
        TForm0 *window = m_documents->Open(FormMode::ViewInboxSms, &m_main, {}, QString::fromUtf8(key));
        ASSERT_NE(window, nullptr);
        closed << window;
    }
    // A finished close and a plain close both drop the window from the list at the next Open.
    closed[0]->SetDocumentState(DocumentState::Finished);
    closed[0]->close();
    closed[1]->SetDocumentState(DocumentState::Finished);
    closed[1]->close();
    // Closed with its close box, unfinished: it never comes back either.
    closed[2]->close();
    TForm0 *open = m_documents->Open(FormMode::NewSms, &m_main, {}, QString());
    // Flushing deferred deletes lets any deleteLater issued during that Open take effect before
    // the guarded pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(m_documents->Count(), 1);
    // Only the window opened after the closes remains.
    EXPECT_EQ(m_documents->Windows(), QList<TForm0 *>{open});
    for (const QPointer<TForm0> &window : closed)
        EXPECT_TRUE(window.isNull());
}

TEST_F(DocumentWindowsTest, AClosedWindowIsNotBroughtForwardButOpenedAnew)
{
    TForm0 *first = m_documents->Open(FormMode::OpenContact, &m_main, {}, QStringLiteral("{C}"));
    ASSERT_NE(first, nullptr);
    // A closed window is not reused for its key; Open builds a fresh one, shows it, and the count
    // stays at one.
    first->close();

    TForm0 *second = m_documents->Open(FormMode::OpenContact, &m_main, {}, QStringLiteral("{C}"));

    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(m_documents->Count(), 1);
}

TEST_F(DocumentWindowsTest, CloseAllClosesAndFreesEveryWindow)
{
    // QPointer turns null once the window is deleted, which shows that CloseAllWindows frees the
    // windows and does not merely hide them.
    QPointer<TForm0> a = m_documents->Open(FormMode::ViewInboxSms, &m_main, {}, QStringLiteral("a"));
    QPointer<TForm0> b = m_documents->Open(FormMode::NewSms, &m_main, {}, QString());
    ASSERT_TRUE(a && b);

    m_documents->CloseAllWindows();

    EXPECT_EQ(m_documents->Count(), 0);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

} // namespace
