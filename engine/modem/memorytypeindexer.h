#pragma once

#include "core/base.h"

#include <QByteArray>
#include <QList>

// The message storages of one modem ("SM" the SIM, "ME" the phone memory,
// and whatever else the modem or the user names) with a cursor that walks
// them once per read pass.
class TVMemoryTypeIndexer : public TVBase {
public:
    TVMemoryTypeIndexer();

    void SetDefaultMemories();
    // Comma-separated names, each trimmed, empty ones dropped; nothing left
    // means the defaults. Index and wrapped flag stay.
    void SetMemoryList(const QByteArray &text);
    void Rewind();
    // The storage at the cursor; the last one when the list shrank below it.
    QByteArray GetCurrent() const;
    void Next();
    bool IsWrapped() const { return m_wrapped; }
    int GetIndex() const { return m_index; }
    int GetCount() const { return static_cast<int>(m_storages.size()); }
    const QList<QByteArray> &GetStorages() const { return m_storages; }

private:
    QList<QByteArray> m_storages;
    int m_index = 0;
    bool m_wrapped = false;
};
