/*
 * These tests cover TForm0::Create with ProbeDialog, which records its construction steps. Create
 * runs setup after the whole dialog is built, and that setup can mark the dialog ready, leave it
 * not ready, or throw. ShowWhenReady and ExecWhenReady show or run a dialog modally only when it
 * is ready. Create keeps its own copy of the parameter list. Dialogs are parentless top-level
 * windows that remember their opener as owner, and the owner reads null once the opener is
 * destroyed.
 */
#include "desktop/main/coreprop.h"
#include "desktop/main/form0.h"

#include "probe_dialog.h"
#include "desktop/widget_test.h"

#include <QMainWindow>
#include <QPointer>
#include <QWindow>

#include <optional>

namespace {

class Form0Test : public WidgetTest {
protected:
    // Passed as context to every dialog, which keeps the pointer, so it must outlive them; fixture
    // members outlive the test body's locals.
    TVCoreProp m_context;
};

TEST_F(Form0Test, SetupFormRunsAsTheOverrideAfterTheWholeDialogIsBuilt)
{
    // No parent, an empty parameter list, and "{KEY}" as the key.
    auto dialog = TForm0::Create<ProbeDialog>(nullptr, {}, QStringLiteral("{KEY}"), FormMode::OpenContact, &m_context);

    // "after setup" shows that setup ran as the override and saw the derived members before Create
    // returned, and Create leaves the dialog hidden.
    EXPECT_EQ(dialog->Steps(), (QStringList{"constructor", "setup", "after setup"}));
    EXPECT_TRUE(dialog->SetupSawOwnMembers());
    EXPECT_TRUE(dialog->IsReady());
    EXPECT_EQ(dialog->GetKey(), QStringLiteral("{KEY}"));
    EXPECT_EQ(dialog->GetMode(), FormMode::OpenContact);
    EXPECT_EQ(dialog->GetCoreProp(), &m_context);
    EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Constructed);
    EXPECT_FALSE(dialog->isVisible());
}

struct SetupCase {
    const char *name;
    SetupOutcome outcome;
    bool ready;
};

void PrintTo(const SetupCase &c, std::ostream *os) { *os << c.name; }

class Form0SetupTest : public Form0Test, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(Form0SetupTest, OnlyAReadyDialogIsShown)
{
    const SetupCase &c = GetParam();
    int modalRuns = 0;
    // The callback is expected to run in place of the modal loop: it counts runs, checks that the
    // dialog is visible at that moment, and returns Accepted as the result.
    RunModalWith([&](TForm0 &shown) {
        ++modalRuns;
        EXPECT_TRUE(shown.isVisible());
        return int(QDialog::Accepted);
    });

    // Two dialogs, so one setup outcome is checked on both the modeless show path and the modal
    // path.
    auto modeless = TForm0::Create<ProbeDialog>(nullptr, {}, {}, FormMode::NewContact, &m_context, c.outcome);
    auto modal = TForm0::Create<ProbeDialog>(nullptr, {}, {}, FormMode::AppSettings, &m_context, c.outcome);

    EXPECT_EQ(modeless->IsReady(), c.ready);
    EXPECT_EQ(ShowWhenReady(*modeless), c.ready);
    EXPECT_EQ(modeless->isVisible(), c.ready);

    // When not ready there is no value and no modal run; after a run the dialog is hidden again.
    const std::optional<int> result = ExecWhenReady(*modal);
    EXPECT_EQ(result.has_value(), c.ready);
    EXPECT_EQ(modalRuns, c.ready ? 1 : 0);
    if (result) {
        EXPECT_EQ(*result, int(QDialog::Accepted));
    }
    EXPECT_FALSE(modal->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Form0SetupTest,
                         ::testing::Values(SetupCase{"SetReadyCalled", SetupOutcome::Ready, true},
                                           SetupCase{"SetReadyNotCalled", SetupOutcome::NotReady, false},
                                           SetupCase{"SetupThrew", SetupOutcome::Throws, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Form0Test, KeepsItsOwnCopyOfTheParameterList)
{
    QStringList numbers{"+628123", "+628124"};
    auto withList = TForm0::Create<ProbeDialog>(nullptr, numbers, {}, FormMode::NewSms, &m_context);
    // Changing the caller's list after Create must leave the dialog's parameters unchanged.
    numbers.clear();
    numbers << QStringLiteral("changed");
    EXPECT_EQ(withList->GetParameters(), (QStringList{"+628123", "+628124"}));

    auto withoutList = TForm0::Create<ProbeDialog>(nullptr, {}, {}, FormMode::NewSms, &m_context);
    EXPECT_TRUE(withoutList->GetParameters().isEmpty());
}

TEST_F(Form0Test, TwoDialogsAreTopLevelWindowsOfTheirOwnNotOwnedByTheOpener)
{
    auto opener = std::make_unique<QMainWindow>();
    opener->show();
    auto first = TForm0::Create<ProbeDialog>(opener.get(), {}, QStringLiteral("A"), FormMode::OpenContact, &m_context);
    auto second = TForm0::Create<ProbeDialog>(opener.get(), {}, QStringLiteral("B"), FormMode::OpenContact, &m_context);
    ASSERT_TRUE(ShowWhenReady(*first));
    ASSERT_TRUE(ShowWhenReady(*second));

    for (ProbeDialog *dialog : {first.get(), second.get()}) {
        SCOPED_TRACE(dialog->GetKey().toStdString());
        EXPECT_TRUE(dialog->isWindow());
        // The opener becomes the owner and not the widget parent, so the dialog is its own window,
        // with no transient parent tying it to the opener.
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        EXPECT_EQ(dialog->GetOwner(), opener.get());
        ASSERT_NE(dialog->windowHandle(), nullptr);
        EXPECT_EQ(dialog->windowHandle()->transientParent(), nullptr);
        // Closing a document window must not count as closing the last window.
        EXPECT_FALSE(dialog->testAttribute(Qt::WA_QuitOnClose));
    }
    EXPECT_NE(first->windowHandle(), second->windowHandle());

    // The opener going away neither closes nor frees them.
    QPointer<ProbeDialog> watch = first.get();
    opener.reset();
    ASSERT_FALSE(watch.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    // The owner is forgotten once the opener goes away.
    EXPECT_EQ(first->GetOwner(), nullptr);
}

} // namespace
