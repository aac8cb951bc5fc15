#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QLocalServer;

// One desktop program per user: the first instance listens on a local
// socket named after the program's marker text and the user; a second
// instance finds it, hands it its command line and ends. The first answers
// where it runs (its process, display and home folder), so a second started
// on another display or with another HOME, where the first one's balloon
// cannot be seen, can say so. A socket left behind by an instance that
// crashed answers nobody and is removed.
class TVSingleInstance : public QObject {
    Q_OBJECT
public:
    // Where an instance runs.
    struct Place {
        qint64 pid = 0;
        // The window system and its display: "xcb :0", "wayland wayland-0",
        // "offscreen".
        QString display;
        QString home;

        bool operator==(const Place &) const = default;
        // This process.
        static Place Here();
    };

    static QString Marker();
    // The marker and the user's name: one name per user on a machine.
    static QString DefaultServerName();

    explicit TVSingleInstance(const QString &serverName = DefaultServerName(), QObject *parent = nullptr);
    ~TVSingleInstance() override;

    // Looks for a first instance. When one answers, hands it the command
    // line and returns true: this is a second instance and should end.
    // Otherwise starts listening and returns false.
    bool IsSecondInstance(const QStringList &commandLine);
    // After IsSecondInstance returned true: where the first instance runs;
    // nullopt when it did not say (an older version, or it did not answer
    // in time).
    const std::optional<Place> &GetFirstInstance() const { return m_first; }
    // What a second instance prints on standard error.
    static QString AlreadyRunningText(const std::optional<Place> &first, const Place &here);
    // Its exit code: 0 when the first instance runs where this one was
    // started (its window and balloon are in sight), 1 otherwise.
    static int SecondInstanceExitCode(const std::optional<Place> &first, const Place &here);
    bool IsListening() const;
    const QString &GetServerName() const { return m_serverName; }

signals:
    // In the first instance: a second instance was started with this
    // command line.
    void CommandLineReceived(const QStringList &commandLine);

private:
    void Accept();

    QString m_serverName;
    QLocalServer *m_server = nullptr;
    std::optional<Place> m_first;
};
