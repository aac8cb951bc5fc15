/*
 * Marks the document Finished on every way the window closes, then lets TForm0 handle the close.
 */
#include "desktop/dialogs/common/document_form.h"

#include <QCloseEvent>

void TVDocumentForm::closeEvent(QCloseEvent *event)
{
    SetDocumentState(DocumentState::Finished);
    TForm0::closeEvent(event);
}

void TVDocumentForm::done(int result)
{
    SetDocumentState(DocumentState::Finished);
    TForm0::done(result);
}
