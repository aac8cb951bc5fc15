#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSystemTrayIcon;
class TForm1;

// The main window's life around its work: the tray icon with its balloon
// messages, the question before the window closes, and minimising into the
// tray (setting IconTrayMode) where the desktop has one.
class TVWindowFrame : public QObject {
    Q_OBJECT
public:
    using SoundPlayer = std::function<void(const QString &file)>;

    TVWindowFrame(TForm1 &window, SoundPlayer playSound);
    ~TVWindowFrame() override;

    // Null where the desktop has no tray.
    QSystemTrayIcon *GetTrayIcon() const { return m_tray; }
    static bool HasTray();

    // A balloon message at the tray icon (also announced by BalloonShown,
    // so that it can be followed where there is no tray).
    void ShowBalloon(const QString &title, const QString &text);
    // A second instance was started.
    void ShowAlreadyRunning();
    void PlaySound(const QString &file);

    // From now on the window closes without asking (the program ends).
    void SetCloseConfirmed() { m_closeConfirmed = true; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void BalloonShown(const QString &title, const QString &text);

private:
    bool ConfirmClose();
    void MinimiseToTray();
    void Restore();

    TForm1 &m_window;
    SoundPlayer m_playSound;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_closeConfirmed = false;
};
