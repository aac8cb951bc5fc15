#include "desktop/dialogs/register_dialogs.h"

#include "desktop/dialogs/importexport/formimportphonebook.h"
#include "desktop/main/dialog_registry.h"

// One line per dialog, e.g.
//   registry.RegisterForm<TFormContact>({FormMode::OpenContact, FormMode::NewContact});
void RegisterDesktopDialogs(TVDialogRegistry &registry)
{
    registry.RegisterForm<TFormImportPhonebook>({FormMode::ImportSmsFromFile, FormMode::ImportSmsFromDatabase,
                                                 FormMode::ImportContactsFromFile, FormMode::ExportSmsToDatabase});
}
