/*
 * Judges device codes for the device settings dialog without widgets or database access. It offers
 * the first free GSMDEVICEn code and gathers every reason a device cannot be saved into one
 * numbered message. Texts are translated in the dialog's context.
 */
#include "desktop/dialogs/devices/device_code_rules.h"

#include "core/util.h"

#include <QCoreApplication>
#include <QSet>

namespace {

constexpr int kFirstProposal = 1;
constexpr int kLastProposal = 998;

// Uses the TFormGSMDeviceSettings context, so these texts share that dialog's translations.
QString tr(const char *text) { return QCoreApplication::translate("TFormGSMDeviceSettings", text); }

} // namespace

QString TVDeviceCodeRules::ProposeCode(const QStringList &existingCodes)
{
    // The comparison is exact and case-sensitive: an existing "gsmdevice1" does not take
    // "GSMDEVICE1".
    const QSet<QString> taken(existingCodes.cbegin(), existingCodes.cend());
    for (int n = kFirstProposal; n <= kLastProposal; ++n) {
        const QString code = QStringLiteral("GSMDEVICE%1").arg(n);
        if (!taken.contains(code))
            return code;
    }
    return QString();
}

QString TVDeviceCodeRules::Quoted(const QString &code)
{
    return u'\'' + TVUtil::DoubleQuotes(code) + u'\'';
}

QString TVDeviceCodeRules::Problems(const QString &code, const QString &port, const QString &rowId,
                                   const std::optional<QString> &ownerRowId)
{
    QString message;
    int failures = 0;
    // Each failure is put in front of what was gathered. A bad code plus no port therefore reads
    // "[2] COM Port Is Null…" before "[1] Device Code name…".
    const auto fail = [&](const QString &text) { message = QStringLiteral("[%1] ").arg(++failures) + text + message; };
    if (code.isEmpty()) {
        fail(tr("Device Code Is Null. Please specify 'Device Code'\n\n"));
        // An empty code skips the character, owner and port checks, so the whole message is "[1]
        // Device Code Is Null…".
        return message;
    }
    if (!TVUtil::IsValidCode(code))
        fail(tr("Device Code name %1 containt some invalid character.\nOnly [a-z], [A-Z], [0-9], -(dash), _(under "
                "score)  are permitted.\n\n")
                 .arg(Quoted(code)));
    // When the row that carries the code is the row being edited, saving it with its own unchanged
    // code is not a clash.
    if (ownerRowId && *ownerRowId != rowId)
        fail(tr("There's already Device Code named %1 , please Specify another name\n\n").arg(Quoted(code)));
    if (port.trimmed().isEmpty())
        fail(tr("COM Port Is Null. Please specify 'COM Port'\n\n"));
    return message;
}
