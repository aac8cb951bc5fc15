#pragma once

#include "core/base.h"

#include <QString>

// Texts of modem error codes and of delivery status values, as the status
// sentences, the inbox and the outbox log show them. Static and constant.
class TGSMSLib : public TVBase {
public:
    // "+CME ERROR: n" (3GPP TS 27.007 9.2; 256-263 and 772 manufacturer
    // codes): the code's text, "(no description)" for a code 0..772 without
    // one, "0" for any code outside 0..772.
    static QString GetCMEErrorText(int code);
    // TP-Status of an SMS-STATUS-REPORT (3GPP TS 23.040 9.2.3.15): the text
    // of 0..127 (empty for values the standard leaves undefined),
    // "(No report)" for anything else.
    static QString GetStatusReportText(int status);
};
