#pragma once

#include <QByteArray>

#include <optional>

// Parsers of the values a successful answer carries: each a pure function of
// the reply text (echo removed) and the command's success text.
namespace AtValues {

enum class Error {
    None,
    MissingAnswer,  // the answer line ("+CREG:" ...) is not in the reply
    NotANumber,     // the field that should hold a number does not
    MissingField,   // the answer has fewer fields than the value needs
};

const char *ErrorName(Error error);

template <class T>
struct Parsed {
    std::optional<T> value;
    Error error = Error::None;
};

struct Battery {
    std::optional<int> status;  // first value of +CBC: battery connected, charging, none, fault
    std::optional<int> charge;  // second value: per cent
};

// "+CREG: 0,1" -> 1; the unsolicited form "+CREG: 5" -> 5.
Parsed<int> Registration(const QByteArray &reply, const QByteArray &successText);
// "+COPS: 0,0,\"Operator\"" -> Operator: the first quoted field, else field 3.
Parsed<QByteArray> OperatorName(const QByteArray &reply, const QByteArray &successText);
// "+CPMS: (\"SM\",\"ME\"),(...),(...)" -> SM,ME: the storages of the first group.
Parsed<QByteArray> MessageStorages(const QByteArray &reply, const QByteArray &successText);
// "+CPBS: (\"SM\",\"ME\",\"ON\")" -> SM,ME,ON.
Parsed<QByteArray> PhonebookStorages(const QByteArray &reply, const QByteArray &successText);
// Bare information text of AT+CGMM / AT+CGMI, inner blanks kept.
Parsed<QByteArray> Identity(const QByteArray &reply, const QByteArray &successText);
// Bare digits of AT+CIMI.
Parsed<QByteArray> Imsi(const QByteArray &reply, const QByteArray &successText);
// First field of AT+CGSN (some modems append more after a comma).
Parsed<QByteArray> Imei(const QByteArray &reply, const QByteArray &successText);
// "+CSCA: \"+358405202000\",145" -> +358405202000.
Parsed<QByteArray> ServiceCentre(const QByteArray &reply, const QByteArray &successText);
// "+CBC: 0,87" -> status 0, charge 87; each converted on its own.
Parsed<Battery> BatteryState(const QByteArray &reply, const QByteArray &successText);
// "+CSQ: 21,99" -> 21.
Parsed<int> Signal(const QByteArray &reply, const QByteArray &successText);
// "+CMGS: 12" -> "0C": upper-case hex, at least two digits.
Parsed<QByteArray> MessageReference(const QByteArray &reply, const QByteArray &successText);
// "+CPBR: (1-250),40,14" -> "1,250".
Parsed<QByteArray> PhonebookRange(const QByteArray &reply, const QByteArray &successText);

}  // namespace AtValues
