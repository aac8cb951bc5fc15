/*
 * Checks the texts the phonebook dialogs show. The case table for ContactSaveError fixes the order
 * of its checks: a blank name comes first, then a taken number, then a blank number, then an
 * invalid one. An empty message means the contact may be saved. Every text that repeats a number
 * or a name doubles its single quotes. A second test covers the number box, group and store
 * failure messages.
 */
#include "desktop/dialogs/contacts/phonebook_texts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ContactCase {
    const char *name;
    QString contactName;
    bool numberFree;
    QString number;
    QString message; // empty: may be saved
};

// Lets gtest print a failing case by its label rather than dumping its bytes.
void PrintTo(const ContactCase &c, std::ostream *os)
{
    *os << c.name;
}

class ContactSaveErrorTest : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ContactSaveErrorTest, FirstFailingCheckSpeaks)
{
    const ContactCase &c = GetParam();
    EXPECT_EQ(TVPhonebookTexts::ContactSaveError(c.contactName, c.numberFree, c.number), c.message);
}

const QString kBlankName = QStringLiteral("Error: Contact name can not be left blank. Please input 'Contact Name'");
const QString kBlankNumber = QStringLiteral("Error: MobileNumber can not be left blank. Please input 'Mobile Number'");

// The last argument names each test after its label: every character that is not a letter or a
// digit becomes an underscore, so "single digit" runs as single_digit.
INSTANTIATE_TEST_SUITE_P(
    Order, ContactSaveErrorTest,
    ::testing::Values(
        ContactCase{"valid", QStringLiteral("Ann"), true, QStringLiteral("+62812"), {}},
        ContactCase{"single digit", QStringLiteral("Ann"), true, QStringLiteral("5"), {}},
        ContactCase{"name first even with a bad number", QString(), false, QStringLiteral("x y"), kBlankName},
        ContactCase{"name first with a blank number", QString(), true, QString(), kBlankName},
        ContactCase{"duplicate before validity", QStringLiteral("Ann"), false, QStringLiteral("0812"),
                    QStringLiteral("Error: Duplicate mobile number, mobile number '0812' is already on the Phonebook "
                                   "Contact.")},
        ContactCase{"blank number", QStringLiteral("Ann"), true, QString(), kBlankNumber},
        ContactCase{"blank inside", QStringLiteral("Ann"), true, QStringLiteral("0812 345"),
                    QStringLiteral("Error: Invalid Mobile Number: '0812 345'")},
        ContactCase{"letter", QStringLiteral("Ann"), true, QStringLiteral("0812a"),
                    QStringLiteral("Error: Invalid Mobile Number: '0812a'")},
        ContactCase{"plus inside", QStringLiteral("Ann"), true, QStringLiteral("08+12"),
                    QStringLiteral("Error: Invalid Mobile Number: '08+12'")},
        ContactCase{"quote doubled", QStringLiteral("Ann"), true, QStringLiteral("O'1"),
                    QStringLiteral("Error: Invalid Mobile Number: 'O''1'")}),
    [](const ::testing::TestParamInfo<ContactCase> &info) {
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(PhonebookTexts, NumberBoxAndGroupMessages)
{
    EXPECT_EQ(TVPhonebookTexts::InvalidMobileNumber(QString()), QStringLiteral("Invalid Mobile Number: ''"));
    EXPECT_EQ(TVPhonebookTexts::InvalidMobileNumber(QStringLiteral("Bob's")),
              QStringLiteral("Invalid Mobile Number: 'Bob''s'"));

    // With true as the second argument, a blank name gives the blank error and a filled name gives
    // the used error. With false and a filled name, the result is empty.
    EXPECT_EQ(TVPhonebookTexts::GroupSaveError(QString(), true),
              QStringLiteral("Error: Group name can not be left blank. Please input 'Group Name'"));
    EXPECT_EQ(TVPhonebookTexts::GroupSaveError(QStringLiteral("O'Neil"), true),
              QStringLiteral("Error: Group name 'O''Neil' is has been used. Please input another 'Group Name'"));
    EXPECT_EQ(TVPhonebookTexts::GroupSaveError(QStringLiteral("Friends"), false), QString());

    // Both store failure texts must end with the database error text, here "disk full".
    const TVDBError refused = TVDBError::Make(TVDBErrorKind::Statement, QStringLiteral("disk full"));
    EXPECT_TRUE(TVPhonebookTexts::ContactStoreFailed(refused).endsWith(QStringLiteral("disk full")));
    EXPECT_TRUE(TVPhonebookTexts::GroupStoreFailed(refused).endsWith(QStringLiteral("disk full")));
}

} // namespace
