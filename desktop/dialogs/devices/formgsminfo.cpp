/*
 * Builds the read-only GSM device information window and fills it from status snapshots. The
 * constructor makes one tab holding a form of read-only edits, one per label from
 * TVGSMInfoTexts::Labels, and keeps them in m_edits, port first. ShowForDevice records the device
 * code, shows the window and centres it over its owner. SetDeviceStatus turns a snapshot into
 * texts through TVGSMInfoTexts::From and writes them into the edits, edit 0 being the port and
 * edit row+1 the text of that Row value.
 */
#include "desktop/dialogs/devices/formgsminfo.h"

#include "desktop/dialogs/devices/gsminfo_texts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 365;
constexpr int kHeight = 435;

// Object names of the edits, port first.
const char *const kEditNames[] = {"EditCOMPort",       "EditDeviceName",   "EditDeviceManufacturer", "EditIMEI",
                                  "EditIMSI",          "EditSMSCentre",    "EditSendPDUMode",        "EditLoadPDUMode",
                                  "EditDeliveryReport", "EditSMSMemoryList"};

} // namespace

// A null parent with Qt::Window makes this a top-level window that is not owned by the owner
// widget.
TFormGSMInfo::TFormGSMInfo(QWidget *owner, const TVProgramSettings_Vantrel20 *settings)
    : QWidget(nullptr, Qt::Window), m_owner(owner), m_settings(settings)
{
    setObjectName(QStringLiteral("FormGSMInfo"));
    // Closing this window alone does not count towards quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(tr("GSM Device Info"));
    resize(kWidth, kHeight);

    auto *pages = new QTabWidget(this);
    auto *page = new QWidget(pages);
    auto *group = new QGroupBox(tr("GSM Device Info"), page);
    auto *form = new QFormLayout(group);
    const QStringList labels = TVGSMInfoTexts::Labels();
    for (int i = 0; i < labels.size(); ++i) {
        auto *edit = new QLineEdit(group);
        // The names array and the label list both hold ten entries in the same order, so index i
        // names the edit of label i.
        edit->setObjectName(QString::fromLatin1(kEditNames[i]));
        edit->setReadOnly(true);
        form->addRow(labels.at(i), edit);
        m_edits << edit;
    }
    (new QVBoxLayout(page))->addWidget(group);
    pages->addTab(page, tr("GSM Device"));
    (new QVBoxLayout(this))->addWidget(pages);
}

void TFormGSMInfo::ShowForDevice(const QString &deviceCode)
{
    m_deviceCode = deviceCode;
    setWindowTitle(deviceCode);
    // Placed once shown, when its layout has given it its final size.
    show();
    if (m_owner) {
        const QRect owner = m_owner->frameGeometry();
        // Example: an owner at left 100 and 800 wide puts a 365-wide window at x 100 + 400 - 182 =
        // 318.
        move(owner.left() + owner.width() / 2 - width() / 2, owner.top() + owner.height() / 2 - height() / 2);
    }
    raise();
}

void TFormGSMInfo::SetDeviceStatus(const TVSMSServiceStatus &status)
{
    setWindowTitle(m_deviceCode);
    const TVGSMInfoTexts texts = TVGSMInfoTexts::From(status);
    m_edits.at(0)->setText(texts.port);
    for (int row = 0; row < TVGSMInfoTexts::RowCount; ++row) {
        // A nullopt row is skipped, so that edit keeps the text of the previous snapshot.
        if (texts.rows[row])
            m_edits.at(row + 1)->setText(*texts.rows[row]);
    }
}
