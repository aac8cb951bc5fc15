#pragma once

// The device row (SMSSERVICE) that fixtures of every suite insert: a device
// that receives and sends, with the fields the tests vary. A field left
// unset stays NULL, as a row another program writes may leave it.

#include "store/db/db_statement.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// Every field has its default written out, so that a designated initializer
// naming only some of them gives no missing-initializer warning.
struct DeviceRow {
    QString code = {};
    QString port = QStringLiteral("/dev/null");
    int autoConnect = 1;                        // AUTOCONNECTMODE: 1 connects when the engine starts
    int baudRate = 115200;
    QString rowId = {};                         // PREDEFLISTPHONEBOOKMEMORYTYPE; "{row-<code>}" when empty
    std::optional<int> controlRts = std::nullopt; // CONTROLRTS
    std::optional<int> outCtsFlow = std::nullopt; // OUTCTSFLOW
};

inline TVBoundSQL DeviceRowInsert(const DeviceRow &row)
{
    QStringList columns = {QStringLiteral("DEVICECODE"),      QStringLiteral("PORTNAME"),
                           QStringLiteral("AUTOCONNECTMODE"), QStringLiteral("BAUDRATE"),
                           QStringLiteral("LOADINBOX"),       QStringLiteral("ENABLESMSSEND"),
                           QStringLiteral("PREDEFLISTPHONEBOOKMEMORYTYPE")};
    QVariantList values = {row.code, row.port, row.autoConnect, row.baudRate, 1, 1,
                           row.rowId.isEmpty() ? QStringLiteral("{row-") + row.code + u'}' : row.rowId};
    if (row.controlRts) {
        columns << QStringLiteral("CONTROLRTS");
        values << *row.controlRts;
    }
    if (row.outCtsFlow) {
        columns << QStringLiteral("OUTCTSFLOW");
        values << *row.outCtsFlow;
    }
    return {QStringLiteral("INSERT INTO SMSSERVICE(%1) VALUES(%2)")
                .arg(columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')),
            values};
}
