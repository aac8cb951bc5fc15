/*
 * GoogleTest printers for byte arrays, strings and device commands, so failed expectations show
 * text.
 */
#pragma once

// Readable GoogleTest output for Qt strings and link commands.

#include "core/link/link_messages.h"

#include <QByteArray>
#include <QString>

#include <ostream>

// Bytes go out between quotes, unescaped.
inline void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << '"' << bytes.toStdString() << '"'; }

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

inline void PrintTo(const TVLinkDeviceCommand &command, std::ostream *os)
{
    *os << "{" << command.deviceCode.toStdString() << ", " << command.command << "}";
}
