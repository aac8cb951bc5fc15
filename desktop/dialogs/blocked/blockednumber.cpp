/*
 * Builds the "Blocked Number" dialog: one tab with a multi-line box for numbers, a hint and an Add
 * button. Add parses the box with TVMobileNumberLines, locks the input and starts a block job
 * through TVBlockedNumbersJob::Start on the window's connection string. Once the job's thread has
 * ended, the callback has the window's blocked-number pages requery, shows the refused lines,
 * reports the failed numbers and closes the dialog.
 */
#include "desktop/dialogs/blocked/blockednumber.h"

#include "desktop/data/mobile_number.h"
#include "desktop/dialogs/blocked/blocked_number_page.h"
#include "desktop/dialogs/blocked/blocked_numbers_job.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/modal/message_box.h"
#include "store/blocked_numbers.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFormBlockedNumber::TFormBlockedNumber(const Args &args) : TVDocumentForm(args)
{
    SetupUi();
}

TFormBlockedNumber::~TFormBlockedNumber() = default;

void TFormBlockedNumber::SetupUi()
{
    setObjectName(QStringLiteral("FormBlockedNumber"));
    setWindowTitle(tr("Blocked Number"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(360, 320);

    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto *sheet = new QWidget(pages);
    sheet->setObjectName(QStringLiteral("TabSheetAddBlocked"));
    auto *sheetLayout = new QVBoxLayout(sheet);
    m_memoMobileNumber = new QPlainTextEdit(sheet);
    m_memoMobileNumber->setObjectName(QStringLiteral("Memo_MobileNumber"));
    // No wrapping, so each typed number stays on one visual line, as the one-per-line parse reads
    // it.
    m_memoMobileNumber->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memoMobileNumber->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memoMobileNumber->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sheetLayout->addWidget(m_memoMobileNumber, 1);
    auto *hint = new QLabel(tr("(one mobile number per line)"), sheet);
    hint->setObjectName(QStringLiteral("LabelHint"));
    sheetLayout->addWidget(hint);
    m_buttonAdd = new QPushButton(tr("Add"), sheet);
    m_buttonAdd->setObjectName(QStringLiteral("Button_AddBlockedNumber"));
    m_buttonAdd->setAutoDefault(false);
    sheetLayout->addWidget(m_buttonAdd, 0, Qt::AlignRight);
    pages->addTab(sheet, tr("Add Blocked"));
    layout->addWidget(pages);

    connect(m_buttonAdd, &QPushButton::clicked, this, &TFormBlockedNumber::Button_AddBlockedNumberClick);
}

void TFormBlockedNumber::SetupForm()
{
    SetReady();
}

void TFormBlockedNumber::Button_AddBlockedNumberClick()
{
    // Only the accepted numbers go to the job; the refused lines are kept as text for the message
    // shown after it.
    const TVMobileNumberLines lines = TVMobileNumberLines::FromText(m_memoMobileNumber->toPlainText());
    // One batch per dialog: it closes once the batch has ended.
    m_buttonAdd->setEnabled(false);
    m_memoMobileNumber->setReadOnly(true);
    TVBlockedNumbersJob::Start(
        this, TVBlockedNumbersJob::Block(TVBlockedNumberPage::ConnectionString(GetCoreProp()), lines.numbers), this,
        [this, refused = lines.RefusedText()](const TVBlockedNumbers::Outcome &outcome) {
            TVBlockedNumberPage::NotifyBlockedNumbersChanged(GetCoreProp());
            if (!refused.isEmpty())
                MessageBox::error(this, refused, MessageBox::Button::Ok, MessageBox::Button::NoButton, windowTitle());
            TVBlockedNumberPage::ReportFailures(this, outcome, tr("Error: these numbers could not be blocked:"));
            close();
        });
}
