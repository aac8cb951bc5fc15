#include "core/itemlist.h"

#include <algorithm>

TVItemList::~TVItemList() { Clear(); }

bool TVItemList::Contains(const TVBase *item) const
{
    return item && std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

bool TVItemList::Add(TVBase *item)
{
    if (Contains(item))
        return false;
    m_items.push_back(item);
    return true;
}

bool TVItemList::Add(std::unique_ptr<TVBase> item)
{
    if (Contains(item.get())) {
        // The very same object is already ours: keep it, do not free it here.
        (void)item.release();
        return false;
    }
    m_items.push_back(item.release());
    return true;
}

TVBase *TVItemList::GetItem(int index) const
{
    if (index < 0)
        throw std::out_of_range("TVItemList::GetItem: negative index");
    return index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

int TVItemList::IndexOfID(const QString &id) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const TVBase *item = m_items[static_cast<size_t>(i)];
        if (item && item->GetID() == id)
            return i;
    }
    return -1;
}

TVBase *TVItemList::FindByID(const QString &id) const
{
    const int i = IndexOfID(id);
    return i < 0 ? nullptr : m_items[static_cast<size_t>(i)];
}

std::unique_ptr<TVBase> TVItemList::Remove(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    TVBase *item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return std::unique_ptr<TVBase>(item);
}

void TVItemList::Delete(int index) { Remove(index); }

void TVItemList::Clear()
{
    // Free from the back so a destructor that looks at the list sees it shrink
    // one entry at a time without shifting.
    while (!m_items.empty()) {
        TVBase *item = m_items.back();
        m_items.pop_back();
        delete item;
    }
}

void TVItemList::MoveFrom(TVItemList &other)
{
    if (&other == this)
        return;
    const int n = other.GetCount();
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<TVBase> item = other.Remove(0);
        if (!item) {
            m_items.push_back(nullptr);
            continue;
        }
        if (Contains(item.get()))
            item.release(); // already owned here: only taken out of other
        else
            m_items.push_back(item.release());
    }
}
