/*
 * Builds a fixed-size about box with an icon, the product name, the version and a one-line
 * description above an OK button. The constructor lays out the widgets once, all as children of
 * the dialog. ShowAbout fills the name and version labels from the settings it is given and then
 * opens the dialog, so the same window can be shown again and again with fresh text.
 */
#include "desktop/dialogs/about/formabout.h"

#include "core/settings/programsettings.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kPictureSize = 64;
} // namespace

TFormAbout::TFormAbout(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(tr("About Quelvo"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing this box does not quit the application, even when it is the last visible window.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    // Uses the theme's icon of that name when the theme has one, and the application's window icon
    // otherwise. Either way it is drawn at 64 by 64 pixels.
    const QIcon icon = QIcon::fromTheme(QStringLiteral("corvane"), QApplication::windowIcon());
    picture->setPixmap(icon.pixmap(kPictureSize, kPictureSize));
    picture->setAlignment(Qt::AlignCenter);

    m_productName = new QLabel(this);
    m_productName->setObjectName(QStringLiteral("LabelProductName"));
    QFont large = m_productName->font();
    // The default font scaled by 1.8: for example, 10 pt becomes 18 pt.
    large.setPointSizeF(large.pointSizeF() * 1.8);
    large.setBold(true);
    m_productName->setFont(large);
    m_productName->setAlignment(Qt::AlignCenter);

    m_productVersion = new QLabel(this);
    m_productVersion->setObjectName(QStringLiteral("LabelProductVersion"));
    QFont medium = m_productVersion->font();
    medium.setPointSizeF(medium.pointSizeF() * 1.3);
    m_productVersion->setFont(medium);
    m_productVersion->setAlignment(Qt::AlignCenter);

    // The project has no web site of its own; the line says what it is.
    auto *about = new QLabel(tr("SMS gateway for Linux"), this);
    about->setObjectName(QStringLiteral("Label4"));
    about->setAlignment(Qt::AlignCenter);

    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(m_productName);
    layout->addWidget(m_productVersion);
    layout->addWidget(about);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormAbout::ShowAbout(const TVProgramSettings_Vantrel20 &settings)
{
    // Only the address is kept, so the caller's settings object must outlive any use of
    // GetSettings.
    m_settings = &settings;
    m_productName->setText(settings.GetProductTitle());
    m_productVersion->setText(tr("Version %1").arg(settings.GetVersionText()));
    // Over the owner's window when there is one, else over the screen.
    open();
}
