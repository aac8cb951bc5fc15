/*
 * Holds the modem's storage names, "SM" and "ME" unless a list replaces them, and a cursor over
 * them for one pass; Rewind starts a new pass.
 */
#include "engine/modem/memorytypeindexer.h"

TVMemoryTypeIndexer::TVMemoryTypeIndexer() { SetDefaultMemories(); }

void TVMemoryTypeIndexer::SetDefaultMemories() { m_storages = {"SM", "ME"}; }

void TVMemoryTypeIndexer::SetMemoryList(const QByteArray &text)
{
    QList<QByteArray> storages;
    for (const QByteArray &field : text.split(',')) {
        const QByteArray name = field.trimmed();
        if (!name.isEmpty())
            storages.append(name);
    }
    if (storages.isEmpty())
        SetDefaultMemories();
    else
        m_storages = storages;
}

void TVMemoryTypeIndexer::Rewind()
{
    m_index = 0;
    m_wrapped = false;
}

QByteArray TVMemoryTypeIndexer::GetCurrent() const
{
    if (m_storages.isEmpty())
        return QByteArray();
    return m_index < m_storages.size() ? m_storages[m_index] : m_storages.last();
}

void TVMemoryTypeIndexer::Next()
{
    // The cursor stops at the last storage. One more Next only sets the wrapped flag, and an empty
    // list sets it at once.
    if (m_index < GetCount() - 1)
        ++m_index;
    else
        m_wrapped = true;
}
