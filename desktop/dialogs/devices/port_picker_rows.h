#pragma once

#include "core/status/smsservicestatus.h"

#include <QString>
#include <QStringList>

// What the port and modem picker shows, free of widgets: one row per serial
// port of the computer with the devices configured on it and the modem the
// last search found there, and the text that shows a search running.
class TVPortPickerRows {
public:
    // "Search Supported GSM Device Connected to PC"
    static QString SearchText();
    // The next step of the running-search text: no dot, one, two, three,
    // then no dot again; any other text starts over.
    static QString NextSearchText(const QString &current);

    // One status per port, in the given order, each keyed by its port (id
    // and settings id are the port name, so a grid row stays in place from
    // one refresh to the next). A configured device adds its code to the row
    // of its port (exact name; "A,B" for two, in list order) and its modem
    // identity; a found modem then overwrites that identity. Devices whose
    // port has no row are left out.
    static void Build(const QStringList &ports, const TVItemList_SMSServiceStatus &configured,
                      const TVItemList_SMSServiceStatus &found, TVItemList_SMSServiceStatus &rows);

    // The device whose serial settings suit a port just chosen: among the
    // configured devices on exactly that port that run (service status
    // started), the last in list order; when there is none, the same among
    // the found modems; else null.
    static const TVSMSServiceStatus *PortSettingsSource(const QString &port,
                                                        const TVItemList_SMSServiceStatus &configured,
                                                        const TVItemList_SMSServiceStatus &found);
};
