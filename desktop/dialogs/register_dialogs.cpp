#include "desktop/dialogs/register_dialogs.h"

#include "desktop/dialogs/messages/formsms.h"
#include "desktop/dialogs/tasks/form_sms_task.h"
#include "desktop/main/dialog_registry.h"

// One line per dialog, e.g.
//   registry.RegisterForm<TFormContact>({FormMode::OpenContact, FormMode::NewContact});
void RegisterDesktopDialogs(TVDialogRegistry &registry)
{
    registry.RegisterForm<TFormSMS>({FormMode::ViewInboxSms, FormMode::NewSms, FormMode::NewSmsToRecipients,
                                     FormMode::OpenOutboxSms, FormMode::Reply, FormMode::Forward, FormMode::EditDraft,
                                     FormMode::EditTemplate});
    registry.RegisterForm<TFormSMSTask>({FormMode::EditTask, FormMode::NewTask, FormMode::NewTaskCopy});
}
