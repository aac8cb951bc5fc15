#pragma once

#include <QString>

// Root of the gateway's own class tree.
class TVSuperBase {
public:
    virtual ~TVSuperBase() = default;
};

// Every model, settings and helper object carries an id. The database uses
// these ids as record keys, so their form is stored data: a GUID text of 38
// characters, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hex digits upper case.
class TVBase : public TVSuperBase {
public:
    TVBase();
    TVBase(const TVBase &) = default;
    TVBase &operator=(const TVBase &) = default;
    ~TVBase() override = default;

    const QString &GetID() const { return m_id; }
    // Classes that own further TVBase objects override this to pass the id on.
    virtual void SetID(const QString &id);
    // Draws a fresh GUID, stores it as the id and returns it.
    QString NewID();

    // A new GUID text in the stored form.
    static QString NewGuidText();

private:
    QString m_id;
};
