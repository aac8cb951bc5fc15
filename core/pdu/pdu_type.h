#pragma once

#include "core/base.h"

#include <QByteArray>

// Sorts a PDU listed by "AT+CMGL" into received message or status report.
class TVSMSTools : public TVBase {
public:
    // The PDU is hex text with the service-centre information first. Read as
    // an SMS-DELIVER (or SMS-SUBMIT) first and, when that fails, as an
    // SMS-STATUS-REPORT. The TP-MTI of the reading that succeeds decides: 0
    // gives 0 (an SMS-DELIVER), above 0 gives 7 (stored as a status report,
    // folder 7). -1 when neither reading succeeds: the driver drops the entry.
    static int GetPDUType(const QByteArray &pdu);
};
