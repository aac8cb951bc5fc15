#pragma once

#include "desktop/main/link/link_client_state.h"

#include <QByteArray>
#include <QByteArrayList>

#include <memory>
#include <optional>

class TVCorvaneMonitor;
class TVSMSServiceStatus;

// What one "<SMSSTB>" block of the daemon says.
struct TVLinkStatusBlock {
    // From a "<CONNECT>STATE=n</CONNECT>" part: 0 logged in, 1 password
    // wanted, 2 refused; none for other values or without such a part.
    std::optional<LinkClientState> state;
    // Every block gives a snapshot, also one that holds only a CONNECT part
    // (engine state 0, no devices).
    std::unique_ptr<TVCorvaneMonitor> snapshot;
    // "KEY=value" of each field whose number could not be read; the field
    // kept its unknown value and the rest of the block was read.
    QByteArrayList badFields;
};

// Reads the daemon's status blocks into status snapshots, the form in
// which the in-process engine reports, so the main window cannot tell the
// two apart. Fields are split with the daemon's own link text rules, so a
// quoted value holding ";" or "=" arrives whole.
class TVLinkStatusParser {
public:
    // The content of one block, without the "<SMSSTB>" tags.
    static TVLinkStatusBlock ParseBlock(const QByteArray &content);

    // The state a CONNECT part's content names.
    static std::optional<LinkClientState> ParseConnectPart(const QByteArray &content);
    // The engine state, id, connection string and problem of a SERVERSTATUS
    // part.
    static void ParseServerPart(const QByteArray &content, TVCorvaneMonitor &snapshot, QByteArrayList &badFields);
    // One device's status from a DEVICE part.
    static void ParseDevicePart(const QByteArray &content, TVSMSServiceStatus &status, QByteArrayList &badFields);

    // The contents of every "<tag>" ... "</tag>" part of text, in order.
    static QByteArrayList Parts(const QByteArray &text, const QByteArray &tag);
};
