#pragma once

#include <QString>
#include <QtGlobal>

// Every event and error of the gateway is numbered; log lines, device status
// and the engine's status sentences carry the bare number and look its text
// up here. Ranges: 1-6 desktop program, 101-104 service, 201-208 engine,
// 301-306 and 1301-1302 TCP service, 400-410 modem connection, 1000 engine
// stopped unexpectedly, 1450-1451 link parameters, 2000-2014 database,
// 2100-2503 one table each (x00 open, x01 insert, x02 delete, x03 update,
// x10 record updated), 4000-4201 modem and SIM checks.
using EventCode = qint32;

// Codes 0 to 4999 have a slot; most are empty.
inline constexpr EventCode kEventCodeSlots = 5000;

// AT trace records carry this code; it has no text.
inline constexpr EventCode kEventCodeATTrace = 4300;

// The text of the code's slot; empty for a slot without text and for any code
// outside 0..4999. The wording (typos included) is what users read in the log
// file, so it must not be "corrected".
QString EventCodeText(EventCode code);
