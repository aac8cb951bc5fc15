#include "engine/search/gsmdevicesearcher.h"

#include "core/serial_ports.h"
#include "core/settings/commportsettings.h"
#include "core/util.h"

#include <QDebug>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <exception>

namespace {

// 115200 bit/s, what nearly every GSM modem answers at out of the box.
constexpr int kProbeBaudRateIndex = 13;

// Where the system finds a port of that name, as QSerialPort resolves it;
// a udev link (/dev/gsm0, /dev/serial/by-id/...) is the device it points
// at, so one modem is never probed, nor left out, under two names.
QString SystemLocation(const QString &name)
{
    const bool hasFolder = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
                           name.startsWith(QLatin1String("../"));
    const QString path = hasFolder ? name : QStringLiteral("/dev/") + name;
    const QString device = QFileInfo(path).canonicalFilePath();
    return device.isEmpty() ? path : device;
}

}  // namespace

TVGSMDeviceSearcher::TVGSMDeviceSearcher(const QStringList &portsToLeaveOut, const QStringList &extraPorts,
                                         const Options &options)
    : m_options(options),
      m_passFailures([this](EventCode code, const QString &message) {
          if (m_options.report)
              m_options.report(code, message);
          else
              qWarning().noquote() << QStringLiteral("KOR-%1 ; modem search ; %2").arg(code).arg(message);
      })
{
    const QStringList systemPorts = m_options.systemPorts ? m_options.systemPorts() : ListSystemPorts();
    m_ports = ChoosePorts(systemPorts, extraPorts, portsToLeaveOut);
}

TVGSMDeviceSearcher::~TVGSMDeviceSearcher()
{
    Terminate();
    WaitFor();
    // Never resumed: no probe was made. Otherwise the body stopped them.
    StopProbes();
}

void TVGSMDeviceSearcher::GetFoundDevices(TVItemList_SMSServiceStatus &list)
{
    std::lock_guard lock(m_foundLock);
    list.MoveFrom(m_found);
}

QStringList TVGSMDeviceSearcher::ListSystemPorts()
{
    // The kernel's names and the names udev rules give modems (by-id,
    // /dev/gsm0), so a device is offered under the name it is configured by.
    QStringList ports = TVSerialPortScanner().ScanPorts();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString location = info.systemLocation();
        if (!location.isEmpty() && !ports.contains(location))
            ports << location;
    }
    if (ports.isEmpty())
        TVUtil::GetComNameArbiterPorts(ports);
    std::sort(ports.begin(), ports.end(), &TVSerialPortScanner::NaturalLess);
    return ports;
}

QStringList TVGSMDeviceSearcher::ChoosePorts(const QStringList &systemPorts, const QStringList &extraPorts,
                                             const QStringList &portsToLeaveOut)
{
    QStringList skipped;  // system locations already taken or left out
    for (const QString &name : portsToLeaveOut)
        skipped << SystemLocation(name);
    QStringList ports;
    for (const QStringList *names : {&systemPorts, &extraPorts}) {
        for (const QString &name : *names) {
            const QString location = SystemLocation(name.trimmed());
            if (name.trimmed().isEmpty() || skipped.contains(location))
                continue;
            skipped << location;
            ports << name.trimmed();
        }
    }
    return ports;
}

void TVGSMDeviceSearcher::Execute()
{
    StartProbes();
    while (!IsTerminated()) {
        try {
            if (m_options.beforePass)
                m_options.beforePass();
            Pass();
            m_passFailures.Clear(QStringLiteral("The modem search's passes go through again"));
        } catch (const std::exception &e) {
            // The next pass looks again.
            m_passFailures.Fail(kEventDeviceSupervisionFailed,
                                QStringLiteral("A pass of the modem search broke off, the next one looks again: %1")
                                    .arg(QString::fromLocal8Bit(e.what())));
        }
        Sleep(m_options.passPeriod);
    }
    StopProbes();
}

void TVGSMDeviceSearcher::StartProbes()
{
    for (const QString &port : std::as_const(m_ports)) {
        auto status = std::make_unique<TVSMSServiceStatus>();
        status->SetID(TVBase::NewGuidText());
        TVCommPortSettings &portSettings = status->GetSettings().GetCommPortSettings();
        portSettings.SetPortName(port);
        portSettings.SetBaudRateIndex(kProbeBaudRateIndex);
        portSettings.GetFlowControl().SetFlowControlMode(TVFlowControl::ModeHardware);
        auto probe = std::make_unique<TVGSMServiceThread>(std::move(status), m_options.probe);
        probe->SetRunRequest(rcStart);
        m_probes.push_back(std::move(probe));
    }
}

void TVGSMDeviceSearcher::Pass()
{
    bool stillTrying = false;
    for (const std::unique_ptr<TVGSMServiceThread> &probe : m_probes) {
        if (probe->GetRunRequest() != rcStart)
            continue;
        stillTrying = true;
        // One copy, so the service status judged is the one handed out.
        auto copy = std::make_unique<TVSMSServiceStatus>();
        copy->Assign(*probe->GetStatus());
        if (copy->GetServiceStatus() == ssStarted) {
            probe->SetRunRequest(rcStop);
            std::lock_guard lock(m_foundLock);
            m_found.Add(std::move(copy));
        } else if (probe->GetFailureCount() > 0) {
            // The port would not open, or the modem did not answer and it
            // was closed: nothing here.
            probe->SetRunRequest(rcStop);
        }
    }
    if (!stillTrying)
        m_searching = false;
}

void TVGSMDeviceSearcher::StopProbes()
{
    for (const std::unique_ptr<TVGSMServiceThread> &probe : m_probes)
        probe->Terminate();
    for (const std::unique_ptr<TVGSMServiceThread> &probe : m_probes)
        probe->WaitFor();
    m_probes.clear();
}
