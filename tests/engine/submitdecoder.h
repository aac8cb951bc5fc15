#pragma once

// Reads back an SMS-SUBMIT (3GPP TS 23.040 9.2.2.2) as the gateway typed it
// after the "> " prompt, so end-to-end tests check what reached the modem:
// the destination, the text and the concatenation header.

#include "core/pdu/concat_header.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct TDecodedSubmit {
    QString number;
    QString text;
    std::optional<TVConcatInfo> concat;
};

// Nothing when the PDU is not a readable SMS-SUBMIT.
std::optional<TDecodedSubmit> DecodeSubmit(const QByteArray &hexPdu);
