#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the device settings dialog decides about device codes, free of
// widgets and of the database: the caller reads the table, these rules judge.
class TVDeviceCodeRules {
public:
    // The code offered for a new device: "GSMDEVICE" + the first n from 1
    // to 998 that is not among the existing codes (compared exactly); empty
    // when every one is taken.
    static QString ProposeCode(const QStringList &existingCodes);

    // Why the device cannot be saved, or an empty text when it can. rowId is
    // the record id of the device being edited (a new device has one too);
    // ownerRowId the record id of the row that already carries the code, or
    // nullopt when no row does. Each failed check puts "[n] " and its text
    // in front of what was gathered, n counting the failures from 1, so the
    // last failure reads first. An empty code is checked alone; a device
    // without a port would only fail to open one, so that is refused too.
    static QString Problems(const QString &code, const QString &port, const QString &rowId,
                            const std::optional<QString> &ownerRowId);

    // "'O''Neil'": the code in single quotes, inner quotes doubled.
    static QString Quoted(const QString &code);
};
