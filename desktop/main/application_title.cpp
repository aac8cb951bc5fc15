#include "desktop/main/application_title.h"

namespace {
// A plain static rather than QGuiApplication::applicationDisplayName: the
// platform appends the display name to every window title, which would
// rename each dialog.
QString &TitleStorage()
{
    static QString title = QStringLiteral("Quelvo");
    return title;
}
} // namespace

QString ApplicationTitle() { return TitleStorage(); }

void SetApplicationTitle(const QString &title) { TitleStorage() = title; }
