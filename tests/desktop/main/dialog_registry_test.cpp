/*
 * Tests the dialog registry, which maps form modes and desktop windows to factories and builds
 * them on request, and the dialog gate, which keeps an action disabled when its dialog has no
 * factory. Each test starts from an empty registry and a core context held by the fixture. Forms
 * come either from the probe dialog, which logs its construction steps, or from lambdas that build
 * it with a chosen setup outcome.
 */
#include "desktop/main/coreprop.h"
#include "desktop/main/dialog_registry.h"

#include "probe_dialog.h"
#include "desktop/widget_test.h"

#include <QAction>
#include <QLabel>

namespace {

// Each test gets a fresh registry, and the context's address is what created forms and window
// factories are checked to receive.
class DialogRegistryTest : public WidgetTest {
protected:
    TVDialogRegistry m_registry;
    TVCoreProp m_context;
};

TEST_F(DialogRegistryTest, AnUnregisteredDialogIsNotCreated)
{
    // Registering one mode must not make any other mode or any window available: lookups report
    // false and creation yields null.
    m_registry.RegisterForm<ProbeDialog>({FormMode::OpenContact});

    EXPECT_FALSE(m_registry.HasForm(FormMode::NewContact));
    EXPECT_EQ(m_registry.CreateForm(FormMode::NewContact, nullptr, {}, {}, &m_context), nullptr);
    EXPECT_FALSE(m_registry.HasWindow(DesktopWindow::About));
    EXPECT_EQ(m_registry.CreateWindow(DesktopWindow::About, nullptr, &m_context), nullptr);
}

TEST_F(DialogRegistryTest, CreatesTheRegisteredDialogSetUpWithTheRequestedMode)
{
    m_registry.RegisterForm<ProbeDialog>({FormMode::OpenContact, FormMode::NewContact});

    // The expected list is ordered, so the modes must come back in the order they were given.
    EXPECT_EQ(m_registry.RegisteredForms(), (QList<FormMode>{FormMode::OpenContact, FormMode::NewContact}));
    for (FormMode mode : {FormMode::OpenContact, FormMode::NewContact}) {
        SCOPED_TRACE(int(mode));
        std::unique_ptr<TForm0> dialog = m_registry.CreateForm(mode, nullptr, {"a"}, QStringLiteral("{K}"), &m_context);
        ASSERT_NE(dialog, nullptr);
        auto *probe = qobject_cast<ProbeDialog *>(dialog.get());
        ASSERT_NE(probe, nullptr);
        // Creation runs the probe's constructor, then its setup, then its after-setup step, and
        // hands the form the mode, key, parameters and context passed to CreateForm.
        EXPECT_EQ(probe->Steps(), (QStringList{"constructor", "setup", "after setup"}));
        EXPECT_EQ(dialog->GetMode(), mode);
        EXPECT_EQ(dialog->GetKey(), QStringLiteral("{K}"));
        EXPECT_EQ(dialog->GetParameters(), QStringList{"a"});
        EXPECT_EQ(dialog->GetCoreProp(), &m_context);
    }
}

TEST_F(DialogRegistryTest, ALaterRegistrationReplacesTheEarlierOne)
{
    m_registry.RegisterForm<ProbeDialog>({FormMode::AppSettings});
    // Registering the same mode again replaces the factory. The NotReady outcome, seen through
    // IsReady, proves the second factory ran, and the registry still returns the unready form
    // rather than null.
    m_registry.RegisterForm(FormMode::AppSettings, [](QWidget *owner, const QStringList &parameters,
                                                      const QString &key, FormMode mode, TVCoreProp *context) {
        return std::unique_ptr<TForm0>(
            TForm0::Create<ProbeDialog>(owner, parameters, key, mode, context, SetupOutcome::NotReady));
    });

    std::unique_ptr<TForm0> dialog = m_registry.CreateForm(FormMode::AppSettings, nullptr, {}, {}, &m_context);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->IsReady());
}

TEST_F(DialogRegistryTest, CreatesRegisteredWindowsWithTheirOwnerAndContext)
{
    QWidget *seenOwner = nullptr;
    TVCoreProp *seenContext = nullptr;
    // The factory records what it receives, so the test can check that CreateWindow forwards the
    // owner and context unchanged.
    m_registry.RegisterWindow(DesktopWindow::About, [&](QWidget *owner, TVCoreProp *context) {
        seenOwner = owner;
        seenContext = context;
        return std::make_unique<QLabel>(QStringLiteral("about"));
    });
    QWidget owner;

    std::unique_ptr<QWidget> window = m_registry.CreateWindow(DesktopWindow::About, &owner, &m_context);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(seenOwner, &owner);
    EXPECT_EQ(seenContext, &m_context);
}

// registered says whether the gated form and window get factories before the gate is built.
struct GateCase {
    const char *name;
    bool registered;
};

void PrintTo(const GateCase &c, std::ostream *os) { *os << c.name; }

class DialogGateTest : public DialogRegistryTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(DialogGateTest, ACommandWithoutItsDialogStaysDisabled)
{
    const GateCase &c = GetParam();
    if (c.registered) {
        m_registry.RegisterForm<ProbeDialog>({FormMode::AppSettings});
        m_registry.RegisterWindow(DesktopWindow::About, [](QWidget *, TVCoreProp *) {
            return std::make_unique<QWidget>();
        });
    }
    QObject owner;
    TVDialogGate gate(m_registry, &owner);
    QAction settings(QStringLiteral("Settings"), &owner);
    QAction about(QStringLiteral("About"), &owner);

    // Require returns whether the dialog can be built and, when it cannot, keeps the action
    // disabled.
    EXPECT_EQ(gate.Require(&settings, FormMode::AppSettings), c.registered);
    EXPECT_EQ(gate.Require(&about, DesktopWindow::About), c.registered);
    for (QAction *action : {&settings, &about}) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_EQ(action->isEnabled(), c.registered);
        // Whatever enables the window's controls later leaves it as it was.
        action->setEnabled(true);
        EXPECT_EQ(action->isEnabled(), c.registered);
        // Disabling still works in both cases, because the gate only blocks enabling.
        action->setEnabled(false);
        EXPECT_FALSE(action->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Registration, DialogGateTest,
                         ::testing::Values(GateCase{"DialogRegistered", true}, GateCase{"DialogMissing", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
