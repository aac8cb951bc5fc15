#pragma once

#include <QString>

// Last line of defence for the log file: a message that carries a
// connection string (or a piece of one) anywhere in its text gets the value
// of every Password, Pwd or PassWd item replaced by "****". The engine masks
// the strings it logs itself; this catches what other code might pass on,
// such as a driver message quoting its connection options.
namespace TVLogSecrets {

QString Masked(const QString &text);

} // namespace TVLogSecrets
