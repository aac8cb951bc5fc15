/*
 * Copies serial port settings between objects and turns the stored rate index into a bit rate.
 * Index 0 selects the custom rate, which is clamped to a minimum; other indexes go through a fixed
 * table.
 */
#include "core/settings/commportsettings.h"

#include <array>

namespace {

// Index 1..15 of the port dialog's rate list.
constexpr std::array<int, 16> kBaudRates = {0,    110,   300,   600,   1200,  2400,   4800,   9600,
                                            14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
// Returned for any index outside 0..15.
constexpr int kFallbackBaudRate = 115200;

} // namespace

TVCommPortSettings::TVCommPortSettings() : m_flowControl(std::make_unique<TVFlowControl>()) {}

TVCommPortSettings::~TVCommPortSettings() = default;

void TVCommPortSettings::Assign(const TVCommPortSettings &other)
{
    // Self-assignment returns early. The flow control is copied field by field into the object
    // this one already owns, so any reference to it stays valid.
    if (&other == this)
        return;
    m_flowControl->Assign(*other.m_flowControl);
    m_baudRateIndex = other.m_baudRateIndex;
    m_portName = other.m_portName;
    // This goes through the setter, so the 110 minimum holds here too.
    SetCustomBaudRate(other.m_customBaudRate);
    m_extraInitializationCommand = other.m_extraInitializationCommand;
}

int TVCommPortSettings::BaudRateOfIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(kBaudRates.size()))
        return kFallbackBaudRate;
    return kBaudRates[static_cast<size_t>(index)];
}

int TVCommPortSettings::GetBaudRate() const
{
    // Example: index 0 with a custom rate of 9600 gives 9600. Index 7 gives 9600 from the table,
    // and index 20 gives 115200.
    return m_baudRateIndex == 0 ? m_customBaudRate : BaudRateOfIndex(m_baudRateIndex);
}

void TVCommPortSettings::SetCustomBaudRate(int value)
{
    m_customBaudRate = value < MinimumCustomBaudRate ? MinimumCustomBaudRate : value;
}
