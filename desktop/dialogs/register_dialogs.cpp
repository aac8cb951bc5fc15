/*
 * Fills the dialog registry with one factory per dialog. RegisterForm ties a form class to each
 * FormMode listed for it, and RegisterWindow ties a DesktopWindow value to a lambda that builds
 * the widget from the owner and the core context. Each FormMode appears under one form only, so a
 * mode leads to exactly one dialog class.
 */
#include "desktop/dialogs/register_dialogs.h"

#include "desktop/dialogs/about/formabout.h"
#include "desktop/dialogs/blocked/blocked_number_page.h"
#include "desktop/dialogs/blocked/blockednumber.h"
#include "desktop/dialogs/contacts/contact.h"
#include "desktop/dialogs/contacts/contactgroup.h"
#include "desktop/dialogs/devices/formcombobox.h"
#include "desktop/dialogs/devices/formgsmdevicesettings.h"
#include "desktop/dialogs/devices/formgsminfo.h"
#include "desktop/dialogs/importexport/formimportphonebook.h"
#include "desktop/dialogs/messages/formsms.h"
#include "desktop/dialogs/settings/formappsettings.h"
#include "desktop/dialogs/tasks/form_sms_task.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/dialog_registry.h"

// One line per dialog, e.g.
//   registry.RegisterForm<TFormContact>({FormMode::OpenContact, FormMode::NewContact});
void RegisterDesktopDialogs(TVDialogRegistry &registry)
{
    // One message form covers viewing, new messages, replies, forwards, drafts and templates.
    registry.RegisterForm<TFormSMS>({FormMode::ViewInboxSms, FormMode::NewSms, FormMode::NewSmsToRecipients,
                                     FormMode::OpenOutboxSms, FormMode::Reply, FormMode::Forward, FormMode::EditDraft,
                                     FormMode::EditTemplate});
    registry.RegisterForm<TFormContact>({FormMode::OpenContact, FormMode::NewContact});
    registry.RegisterForm<TFormContactGroup>({FormMode::OpenContactGroup, FormMode::NewContactGroup});
    registry.RegisterForm<TFormBlockedNumber>({FormMode::AddBlockedNumbers});
    // Built with new and then wrapped, since this page's constructor takes the context before the
    // owner.
    registry.RegisterWindow(DesktopWindow::BlockedNumberPage, [](QWidget *owner, TVCoreProp *context) {
        return std::unique_ptr<QWidget>(new TVBlockedNumberPage(context, owner));
    });
    registry.RegisterForm<TFormAppSettings>({FormMode::AppSettings});
    registry.RegisterForm<TFormGSMDeviceSettings>({FormMode::EditDevice, FormMode::AddDevice});
    // About needs no context, so the lambda ignores it.
    registry.RegisterWindow(DesktopWindow::About, [](QWidget *owner, TVCoreProp *) {
        return std::make_unique<TFormAbout>(owner);
    });
    registry.RegisterWindow(DesktopWindow::DeviceInfo, [](QWidget *owner, TVCoreProp *context) {
        // A null context gives the device info window a null settings pointer instead of a
        // dereference.
        return std::make_unique<TFormGSMInfo>(owner, context ? context->GetSettings() : nullptr);
    });
    registry.RegisterWindow(DesktopWindow::PortPicker, [](QWidget *owner, TVCoreProp *context) {
        return std::make_unique<TFormComboBox>(owner, context);
    });
    // One form serves both imports, from file and from database, as well as the database export.
    registry.RegisterForm<TFormImportPhonebook>({FormMode::ImportSmsFromFile, FormMode::ImportSmsFromDatabase,
                                                 FormMode::ImportContactsFromFile, FormMode::ExportSmsToDatabase});
    // A copied task opens in the same form as a new or edited one.
    registry.RegisterForm<TFormSMSTask>({FormMode::EditTask, FormMode::NewTask, FormMode::NewTaskCopy});
}
