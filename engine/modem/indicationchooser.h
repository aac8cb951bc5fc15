#pragma once

#include <QByteArray>

// Chooses the parameters of AT+CNMI= from the modem's AT+CNMI=? answer
// (TS 27.005 3.4.1: groups of supported <mode>,<mt>,<bm>,<ds>,<bfr>).
// Attempt 1 prefers mode 2 (buffer indications while the link is busy),
// attempt 2 mode 3, attempt 3 mode 1; each asks for +CMTI (mt 1) and routed
// status reports (ds 1) when the modem offers them.
QByteArray ChooseNewMessageIndication(const QByteArray &answer, int attempt, const QByteArray &commandText,
                                      const QByteArray &successText);
