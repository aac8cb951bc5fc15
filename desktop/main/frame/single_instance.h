#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// One desktop program per user: the first instance listens on a local
// socket named after the program's marker text and the user; a second
// instance finds it, hands it its command line and ends. A socket left
// behind by an instance that crashed answers nobody and is removed.
class TVSingleInstance : public QObject {
    Q_OBJECT
public:
    static QString Marker();
    // The marker and the user's name: one name per user on a machine.
    static QString DefaultServerName();

    explicit TVSingleInstance(const QString &serverName = DefaultServerName(), QObject *parent = nullptr);
    ~TVSingleInstance() override;

    // Looks for a first instance. When one answers, hands it the command
    // line and returns true: this is a second instance and should end.
    // Otherwise starts listening and returns false.
    bool IsSecondInstance(const QStringList &commandLine);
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
};
