#pragma once

#include "core/settings/programsettings.h"
#include "service/link/link_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The settings the daemon runs with, read strictly: an unattended gateway
// that quietly ran on a default database or on the public default password
// would be worse than one that does not start.
//
// - A file named by --config or QUELVO_CONFIG must exist, be readable and
//   hold settings for this version. Only the default file may be absent;
//   then the built-in defaults apply.
// - A value the reader cannot take (an unquoted ";", a quote never closed, a
//   number that is none) is an error naming the key and its line.
// - The link password may not be empty; the built-in default is accepted
//   only on a loopback address (with no address set, the link then listens
//   on 127.0.0.1 alone).
struct TVDaemonSettings {
    QString fileName;
    bool named = false;     // by --config or QUELVO_CONFIG
    bool fileRead = false;  // false: the default file is absent, built-in defaults
    // The log file name is made absolute (TVDaemonPaths).
    std::unique_ptr<TVProgramSettings_Vantrel20> program;
    TVSMSGatewayDataLinkSettings link;
    QByteArray versionText;
    // Lines for the log: warnings the daemon starts with.
    struct Note {
        int code;
        QString text;
    };
    QList<Note> notes;
    // Not empty: the daemon must not run with these settings; errorCode is
    // the event to log it with (0: none of its own).
    QString error;
    int errorCode = 0;

    bool IsUsable() const { return error.isEmpty(); }
    QString GetLogFileName() const;

    static TVDaemonSettings Load(const QString &fileName, bool named);
};
