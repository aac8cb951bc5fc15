#pragma once

#include "core/settings/settingsfile.h"

#include <QList>
#include <QString>
#include <QStringList>

// Refuses the keys of a settings file that no part of the program takes. A
// mistyped key ("SMSServerAdress") or one put in the wrong group would
// otherwise leave its setting at the default without a word, and a key given
// twice would silently take its last value.
class TVSettingsKeyCheck {
public:
    // Every key of scan below group ("SOFTWARE/Quelvo/PC Vantrel/2.5.8")
    // that is not in known (paths below the group, "Services/SMSServerPort"),
    // and every key of that group given more than once; each with its line.
    // Keys outside the group (another version's section) are not looked at.
    static QList<TVSettingsRefusal> Check(const TVSettingsScan &scan, const QString &group, const QStringList &known);

    // The known key the administrator most likely meant by name: the same
    // name in any case or group, else one of its group within two typing
    // errors. Empty when none is close.
    static QString Suggest(const QString &name, const QStringList &known);
};
