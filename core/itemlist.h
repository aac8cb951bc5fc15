#pragma once

#include "core/base.h"

#include <memory>
#include <stdexcept>
#include <vector>

// Ordered list that owns its items. Delete and Clear free them, and so does
// destroying the list. Remove and MoveFrom hand an item out: from then on
// whoever took it owns it. The very same object is never held twice, so
// nothing is freed twice. Entries may be null.
class TVItemList : public TVBase {
public:
    TVItemList() = default;
    TVItemList(const TVItemList &) = delete;
    TVItemList &operator=(const TVItemList &) = delete;
    ~TVItemList() override;

    int GetCount() const { return static_cast<int>(m_items.size()); }

    // Takes ownership. Returns false when the very same object is already in
    // the list: the list already owns it, so the caller must not free it.
    bool Add(TVBase *item);
    bool Add(std::unique_ptr<TVBase> item);

    // Null when index is not below the count; a negative index is a caller
    // error and throws std::out_of_range.
    TVBase *GetItem(int index) const;

    // Index of the first item whose id equals text exactly; -1 when none.
    int IndexOfID(const QString &id) const;
    TVBase *FindByID(const QString &id) const;

    // Takes the entry out without freeing it; the caller now owns it.
    // Null (and no change) when index is out of range.
    std::unique_ptr<TVBase> Remove(int index);

    // Takes the entry out and frees it; nothing happens out of range.
    virtual void Delete(int index);

    void Clear();

    // Moves every item of other to the end of this list, in order; other
    // ends empty. An item already here is only taken out of other.
    void MoveFrom(TVItemList &other);

    bool Contains(const TVBase *item) const;

private:
    std::vector<TVBase *> m_items;
};

// A list that only fixes the class of its items.
template <class T>
class TVTypedItemList : public TVItemList {
public:
    T *GetItem(int index) const { return static_cast<T *>(TVItemList::GetItem(index)); }
    T *FindByID(const QString &id) const { return static_cast<T *>(TVItemList::FindByID(id)); }
    bool Add(T *item) { return TVItemList::Add(item); }
    bool Add(std::unique_ptr<T> item) { return TVItemList::Add(std::unique_ptr<TVBase>(std::move(item))); }
    std::unique_ptr<T> Remove(int index)
    {
        return std::unique_ptr<T>(static_cast<T *>(TVItemList::Remove(index).release()));
    }
};
