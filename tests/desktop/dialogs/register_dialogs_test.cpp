#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/mainwindow.h"

#include "desktop/widget_test.h"

#include <QAction>

namespace {

class RegisterDialogsTest : public WidgetTest {};

// The program's registrations decide which commands the user can reach: a
// command is enabled exactly when its dialog is registered.
TEST_F(RegisterDialogsTest, MainWindowCommandsFollowTheProgramsRegistrations)
{
    TVDialogRegistry registry;
    RegisterDesktopDialogs(registry);
    TForm1 window(registry);

    QAction *settings = window.findChild<QAction *>(QStringLiteral("actionAppSettings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->isEnabled(), registry.HasForm(FormMode::AppSettings));
}

} // namespace
