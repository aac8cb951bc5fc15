#pragma once

#include "core/base.h"

#include <QString>

// How to reach a database: the connection string (see connectionstring.h for
// its form; empty means the embedded SQLite default) and its time-outs. The
// store opens a connection from these values; this class only holds them.
class TVDBConnectionSettings : public TVBase {
public:
    static constexpr int DefaultCommandTimeout = 14;    // seconds
    static constexpr int DefaultConnectionTimeout = 7;  // seconds

    TVDBConnectionSettings() = default;
    TVDBConnectionSettings(const TVDBConnectionSettings &) = default;
    TVDBConnectionSettings &operator=(const TVDBConnectionSettings &) = default;
    ~TVDBConnectionSettings() override;

    // Copies the four values; the id stays this object's own.
    virtual void Assign(const TVDBConnectionSettings &other);

    const QString &GetConnectionString() const { return m_connectionString; }
    void SetConnectionString(const QString &value) { m_connectionString = value; }
    int GetCommandTimeout() const { return m_commandTimeout; }
    void SetCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    int GetConnectionTimeout() const { return m_connectionTimeout; }
    void SetConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    // Kept and copied for the settings file; a daemon never prompts, so no
    // connection ever applies it.
    bool GetLoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool value) { m_loginPrompt = value; }

    // True when the string names no database: the embedded SQLite default.
    bool IsEmbeddedDefault() const { return m_connectionString.trimmed().isEmpty(); }
    // The connection string with its password masked: the only form that
    // may go into a log line or onto a status screen.
    QString GetMaskedConnectionString() const;

private:
    QString m_connectionString;
    int m_commandTimeout = DefaultCommandTimeout;
    int m_connectionTimeout = DefaultConnectionTimeout;
    bool m_loginPrompt = false;
};
