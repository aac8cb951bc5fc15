#pragma once

#include "desktop/main/form0.h"

class QCloseEvent;

// A document window that the main window keeps in its open-window list
// (contact, group, blocked numbers). Closing it in any way - after its
// work, with the close button or with Escape - finishes it, so the list
// frees it at its next purge instead of keeping it hidden until the
// program ends.
class TVDocumentForm : public TForm0 {
    Q_OBJECT
protected:
    using TForm0::TForm0;

    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
};
