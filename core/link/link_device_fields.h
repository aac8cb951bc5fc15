#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

class TVSMSServiceStatus;

// The values of one device that the service link carries in a "<DEVICE>"
// part, in the order they are sent, each with its form on the wire. The
// daemon writes a device's part from this table and the window reads it
// back with the same table, so a window that follows the daemon holds what
// the engine holds, field for field, exactly as a window running the engine
// itself: the device grid and the device information window show the same
// values in both modes. A value the engine knows and the link did not carry
// would show up empty in one mode only.
//
//   DEVICENAME          the model as the modem names it (AT+CGMM); the
//                       maker is DEVICEMANUFACTURER, and the window joins
//                       them for its grid as the engine's own status would
//   SMSMEMORYLIST       the message storages the modem offers (AT+CPMS=?)
class TVLinkDeviceFields {
public:
    enum class Form {
        Quoted,    // 'text', an inner quote doubled
        Raw,       // text without ";", tag brackets or control characters
        Number,    // a whole number
        DayNumber, // a moment as the desktop's day number, "." as decimal point; 0: never
    };

    struct Field {
        const char *key;
        Form form;
        // Sent but not taken by the window (it has no place for it).
        bool sentOnly = false;
    };

    static const QList<Field> &All();

    // KEY=value;KEY=value... of the status, without the tags.
    static QByteArray Write(const TVSMSServiceStatus &status);
    // Sets the field key of status from its value as received (unquoted
    // already). False when the value does not have the field's form (the
    // field keeps its value); true for a key the table does not name or
    // sends only (keys of later versions are passed over).
    static bool Read(const QByteArray &key, const QByteArray &value, TVSMSServiceStatus &status);
};
