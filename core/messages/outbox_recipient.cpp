/*
 * Builds and copies addressee entries. Each entry owns a contact created with it. Assign copies
 * the contact and the fields but not the id, and the list copy appends new entries assigned from
 * another list.
 */
#include "core/messages/outbox_recipient.h"

#include "core/messages/contact.h"

// The contact is created here, so GetContact and Assign can dereference it without a null check.
TGOutboxRecipient::TGOutboxRecipient() : m_contact(std::make_unique<TGContact>()) {}

TGOutboxRecipient::~TGOutboxRecipient() = default;

void TGOutboxRecipient::Assign(const TGOutboxRecipient &other)
{
    // Assigning an entry to itself would copy its contact onto itself, so it returns at once.
    if (&other == this)
        return;
    m_contact->Assign(*other.m_contact);
    m_copy = other.m_copy;
    m_outboxID = other.m_outboxID;
    m_recipient = other.m_recipient;
    m_recipientType = other.m_recipientType;
}

void TVItemList_OutboxRecipient::CopyFrom(const TVItemList_OutboxRecipient &other)
{
    // Count first: copying a list into itself must not run forever.
    const int count = other.GetCount();
    for (int i = 0; i < count; ++i) {
        const TGOutboxRecipient *source = other.GetItem(i);
        if (!source)
            continue;
        auto copy = std::make_unique<TGOutboxRecipient>();
        copy->Assign(*source);
        Add(std::move(copy));
    }
}
