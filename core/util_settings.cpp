#include "core/util.h"

#include "core/serial_ports.h"

#include <QSettings>

#include <limits>

namespace {

// A value that can stand for registry text data: any scalar, not a list or a
// map (an INI line "a, b" reads back as a list).
bool IsTextValue(const QVariant &value)
{
    if (!value.isValid())
        return false;
    switch (value.metaType().id()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return false;
    default:
        return value.canConvert<QString>();
    }
}

} // namespace

void TVUtil::ReadRegistryInteger(const QSettings &settings, const QString &name, int &target)
{
    const QVariant value = settings.value(name);
    if (!value.isValid())
        return;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // DWORD data: an unsigned 32-bit value read back as a signed integer.
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<quint32>::max())
        return;
    target = static_cast<qint32>(static_cast<quint32>(number));
}

void TVUtil::ReadRegistryWideString(const QSettings &settings, const QString &name, QString &target)
{
    const QVariant value = settings.value(name);
    if (IsTextValue(value))
        target = value.toString();
}

void TVUtil::ReadRegistryString(const QSettings &settings, const QString &name, QString &target)
{
    // Stored and returned as Unicode like every other text: nothing goes
    // through an 8-bit code page.
    ReadRegistryWideString(settings, name, target);
}

void TVUtil::GetSerialPorts(QStringList &ports)
{
    ports = TVSerialPortScanner().ScanDevices();
}

void TVUtil::GetComNameArbiterPorts(QStringList &ports)
{
    ports = TVSerialPortScanner().ScanDeviceNodes();
}
