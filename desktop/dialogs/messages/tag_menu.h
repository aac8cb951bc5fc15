#pragma once

#include <array>

// The items of the template-tag menu ("Variable") of the message window:
// each inserts the text of a template tag at the caret of the message.
struct TVTagMenuItem {
    enum class SubMenu { Contact, Inbox, Outbox, System };
    SubMenu subMenu;
    const char *objectName;
    // TVSMSTag::GetTag index of the inserted text; -1 with a literal.
    int tagIndex;
    // Inserted instead of a tag text; null for none.
    const char *literal = nullptr;
    // Caption when it is not the inserted text; null for none.
    const char *caption = nullptr;
    bool hidden = false;
};

inline constexpr std::array<TVTagMenuItem, 29> kTagMenuItems = {{
    {TVTagMenuItem::SubMenu::Contact, "CONTACTNAME1", 0},
    {TVTagMenuItem::SubMenu::Contact, "FIRSTNAME1", 1},
    {TVTagMenuItem::SubMenu::Contact, "LASTNAME1", 2},
    {TVTagMenuItem::SubMenu::Contact, "ITLE1", 3},
    {TVTagMenuItem::SubMenu::Contact, "MOBILENUMBER1", 4},
    {TVTagMenuItem::SubMenu::Contact, "EMAIL1", 5},
    {TVTagMenuItem::SubMenu::Contact, "ORGANIZATION1", 6},
    {TVTagMenuItem::SubMenu::Contact, "STREETADDRESS1", 7},
    {TVTagMenuItem::SubMenu::Contact, "CITY1", 8},
    {TVTagMenuItem::SubMenu::Contact, "ZIPCODE1", 9},
    {TVTagMenuItem::SubMenu::Contact, "COUNTRY1", 10},
    {TVTagMenuItem::SubMenu::Contact, "FIELD11", 11},
    {TVTagMenuItem::SubMenu::Contact, "FIELD21", 12},
    {TVTagMenuItem::SubMenu::Contact, "FIELD31", 13},
    {TVTagMenuItem::SubMenu::Contact, "FIELD41", 14},
    {TVTagMenuItem::SubMenu::Contact, "FIELD51", 15},
    {TVTagMenuItem::SubMenu::Contact, "CONTACTEXTKEYWORDFIELDNAME1", 31, nullptr,
     "<#CONTACTEXT#(KEYWORD)#(FIELDNAME)>", true},
    {TVTagMenuItem::SubMenu::Inbox, "INBOXMOBILENUMBER1", 17},
    {TVTagMenuItem::SubMenu::Inbox, "INBOXMESSAGE1", 18},
    {TVTagMenuItem::SubMenu::Inbox, "INBOXSMSCNUMBER1", 19},
    {TVTagMenuItem::SubMenu::Inbox, "INBOXSMSCDATE1", 20},
    {TVTagMenuItem::SubMenu::Inbox, "INBOXRECEIVEDDATE1", 21},
    {TVTagMenuItem::SubMenu::Inbox, "INBOXDEVICECODE1", 22},
    {TVTagMenuItem::SubMenu::Inbox, "INBOXPDU1", 25},
    {TVTagMenuItem::SubMenu::Inbox, "INBOXID1", 26},
    {TVTagMenuItem::SubMenu::Inbox, "INBOXMESSAGEPARSINGn1", -1, "<#INBOXMESSAGEPARSING#n#:>"},
    {TVTagMenuItem::SubMenu::Outbox, "Outbox1", 16},
    {TVTagMenuItem::SubMenu::System, "SYSTEMDATE1", 24},
    {TVTagMenuItem::SubMenu::System, "SYSTEMTIME1", 23},
}};

// The signs of the "Symbol" menu, inserted as they are.
inline constexpr std::array<char16_t, 7> kSymbolSigns = {u'\u00A3', u'\u00A5', u'\u20AC', u'\u00A4',
                                                        u'\u00A1', u'\u00A7', u'\u00BF'};
