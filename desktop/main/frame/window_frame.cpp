/*
 * Attaches to the main window as its child and event filter: it gives the window an icon and,
 * where the desktop has a tray, a tray icon, and acts on the window's show, close and minimise
 * events. Sounds go through the function passed in, or PlayNotificationSound when that is empty.
 */
#include "desktop/main/frame/window_frame.h"

#include "desktop/main/application_title.h"
#include "desktop/main/frame/notification_sound.h"
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

QIcon ProgramIcon()
{
    // The theme's icon when there is one; otherwise a drawn 32 by 32 rounded square with a white
    // letter.
    const QIcon themed = QIcon::fromTheme(QStringLiteral("corvane"));
    if (!themed.isNull())
        return themed;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 90, 160));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("Q"));
    return QIcon(pixmap);
}

} // namespace

TVWindowFrame::TVWindowFrame(TForm1 &window, SoundPlayer playSound)
    : QObject(&window), m_window(window), m_playSound(std::move(playSound))
{
    setObjectName(QStringLiteral("WindowFrame"));
    if (!m_playSound)
        m_playSound = [](const QString &file) { PlayNotificationSound(file); };
    const QIcon icon = ProgramIcon();
    // An icon the window already has is kept.
    if (window.windowIcon().isNull())
        window.setWindowIcon(icon);
    if (HasTray()) {
        m_tray = new QSystemTrayIcon(icon, this);
        m_tray->setObjectName(QStringLiteral("TrayIcon1"));
        m_tray->setToolTip(ApplicationTitle());
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // A single or double click on the tray icon brings the window back.
            if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                Restore();
        });
    }
    window.installEventFilter(this);
}

TVWindowFrame::~TVWindowFrame() { m_window.removeEventFilter(this); }

bool TVWindowFrame::HasTray() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TVWindowFrame::ShowBalloon(const QString &title, const QString &text)
{
    // Without a visible tray icon no balloon appears, but BalloonShown is emitted in every case.
    if (m_tray && m_tray->isVisible())
        m_tray->showMessage(title, text, QSystemTrayIcon::Information);
    emit BalloonShown(title, text);
}

void TVWindowFrame::ShowAlreadyRunning() { ShowBalloon(ApplicationTitle(), tr("Application is already running")); }

void TVWindowFrame::PlaySound(const QString &file)
{
    if (m_playSound)
        m_playSound(file);
}

bool TVWindowFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window's own events are looked at, and only a declined close is stopped; every
    // other event goes on to the window.
    if (watched != &m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // The tray icon is made visible whenever the window is shown.
        if (m_tray)
            m_tray->show();
        break;
    case QEvent::Close:
        if (!m_closeConfirmed && !ConfirmClose()) {
            // Ignoring the event and returning true keeps the window open.
            event->ignore();
            return true;
        }
        break;
    case QEvent::WindowStateChange:
        if (m_window.isMinimized())
            MinimiseToTray();
        break;
    default:
        break;
    }
    return false;
}

bool TVWindowFrame::ConfirmClose()
{
    // No is the default button, so a stray Enter does not end the program.
    const MessageBox::Button answer =
        MessageBox::information(&m_window, tr("Are you sure you want to exit ?"),
                                MessageBox::Buttons(MessageBox::Button::Yes | MessageBox::Button::No),
                                MessageBox::Button::No);
    if (answer != MessageBox::Button::Yes)
        return false;
    // Once answered yes, later close events pass without asking again.
    m_closeConfirmed = true;
    return true;
}

void TVWindowFrame::MinimiseToTray()
{
    // Hidden only where a tray icon can bring it back.
    if (!m_tray || m_window.GetSettings().GetIconTrayMode() == 0)
        return;
    // Hidden on a later pass of the event loop, and only if the window is still minimised by then.
    QTimer::singleShot(0, &m_window, [this] {
        if (m_window.isMinimized())
            m_window.hide();
    });
}

void TVWindowFrame::Restore()
{
    // showNormal also undoes the hide done by MinimiseToTray.
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
}
