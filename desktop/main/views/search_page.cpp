#include "desktop/main/views/search_page.h"

#include "desktop/data/folder_codes.h"
#include "desktop/data/search_sms_param.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/views/device_code_combo.h"
#include "desktop/main/views/grid_columns.h"
#include "desktop/main/views/window_views.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

// The number box looks numbers up once the typing has paused.
constexpr std::chrono::milliseconds kSuggestDelay{1000};

} // namespace

TVSearchPage::TVSearchPage(TVWindowViews &views, QWidget *parent) : QWidget(parent), m_views(views)
{
    setObjectName(QStringLiteral("TabSheetMainSMSSearch"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);

    auto *panel = new QWidget(splitter);
    panel->setObjectName(QStringLiteral("PanelSearchSMS"));
    auto *panelLayout = new QVBoxLayout(panel);
    auto *form = new QFormLayout;
    m_message = new QLineEdit(panel);
    m_message->setObjectName(QStringLiteral("EditSearchSMSMessage"));
    form->addRow(tr("Message :"), m_message);
    m_numbers = new QComboBox(panel);
    m_numbers->setObjectName(QStringLiteral("ComboBoxSearchSMSMobileNumber"));
    m_numbers->setEditable(true);
    m_numbers->setInsertPolicy(QComboBox::NoInsert);
    m_numbers->setMaxVisibleItems(10);
    m_numbers->completer()->setCompletionMode(QCompleter::PopupCompletion);
    form->addRow(tr("Mobile Number :"), m_numbers);
    m_deviceCode = new TVDeviceCodeCombo(QStringLiteral("ComboBoxSearchSMSDeviceCode"), panel);
    m_deviceCode->setEditable(true);
    m_deviceCodeLabel = new QLabel(tr("Device Code :"), panel);
    m_deviceCodeLabel->setObjectName(QStringLiteral("LabelSearchSMSDeviceCode"));
    form->addRow(m_deviceCodeLabel, m_deviceCode);
    panelLayout->addLayout(form);

    m_folders = new QListWidget(panel);
    m_folders->setObjectName(QStringLiteral("CheckListBoxSearchSMSSMSFolder"));
    for (int code = 0; code < TVSearchPanelRules::kFolderItems; ++code) {
        auto *item = new QListWidgetItem(TVFolderCodes::Name(code), m_folders);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    panelLayout->addWidget(m_folders, 1);
    m_showRecipients = new QCheckBox(tr("Display SMS recipient"), panel);
    m_showRecipients->setObjectName(QStringLiteral("CheckBoxSearchSMSDisplaySMSRecipient"));
    m_showRecipients->setChecked(true);
    panelLayout->addWidget(m_showRecipients);

    m_filterByDate = new QCheckBox(tr("Filter by date"), panel);
    m_filterByDate->setObjectName(QStringLiteral("CheckBoxFilterByDate"));
    panelLayout->addWidget(m_filterByDate);
    auto *dates = new QFormLayout;
    m_from = new QDateEdit(QDate::currentDate(), panel);
    m_from->setObjectName(QStringLiteral("DateTimePickerSearchSMSFromFilter"));
    m_from->setCalendarPopup(true);
    m_fromLabel = new QLabel(tr("From :"), panel);
    m_fromLabel->setObjectName(QStringLiteral("LabelSearchSMSFromFilter"));
    dates->addRow(m_fromLabel, m_from);
    m_to = new QDateEdit(QDate::currentDate(), panel);
    m_to->setObjectName(QStringLiteral("DateTimePickerSearchSMSToFilter"));
    m_to->setCalendarPopup(true);
    m_toLabel = new QLabel(tr("To :"), panel);
    m_toLabel->setObjectName(QStringLiteral("LabelSearchSMSToFilter"));
    dates->addRow(m_toLabel, m_to);
    panelLayout->addLayout(dates);

    auto *buttons = new QHBoxLayout;
    m_searchButton = new QPushButton(tr("Search"), panel);
    m_searchButton->setObjectName(QStringLiteral("ButtonSearch"));
    buttons->addWidget(m_searchButton);
    m_export = new QToolButton(panel);
    m_export->setObjectName(QStringLiteral("ToolButtonExportSMS"));
    m_export->setText(tr("Export SMS"));
    m_export->setPopupMode(QToolButton::InstantPopup);
    buttons->addWidget(m_export);
    panelLayout->addLayout(buttons);

    m_grid = new TVDataGrid(QStringLiteral("DBGridSMSSearch"), splitter);
    m_grid->SetColumns(TVGridColumnSets::SearchAndDeleted());
    m_grid->SetKeyField(QStringLiteral("SMSID"));
    m_grid->GetGridModel().SetBoldWhenZero(QStringLiteral("SMSSTATUS"));
    m_grid->SetSourceModel(m_views.Search().GetViewModel());
    splitter->addWidget(panel);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 1);

    connect(m_filterByDate, &QCheckBox::toggled, this, &TVSearchPage::FilterByDateChanged);
    FilterByDateChanged(false);
    connect(m_searchButton, &QPushButton::clicked, this, &TVSearchPage::RunSearch);
    connect(m_deviceCode, &TVDeviceCodeCombo::PopupAboutToShow, this, &TVSearchPage::FillDeviceCodes);
    m_suggestTimer.setSingleShot(true);
    m_suggestTimer.setInterval(kSuggestDelay);
    connect(&m_suggestTimer, &QTimer::timeout, this, &TVSearchPage::SuggestMobileNumbers);
    connect(m_numbers, &QComboBox::editTextChanged, this, &TVSearchPage::NumberTextChanged);
    m_caption = TVSearchPanelRules::SearchCaption();
}

QComboBox *TVSearchPage::GetMobileNumberBox() const
{
    return m_numbers;
}

void TVSearchPage::FilterByDateChanged(bool on)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{m_from, m_to, m_fromLabel, m_toLabel})
        widget->setEnabled(on);
}

void TVSearchPage::FillDeviceCodes()
{
    m_deviceCode->SetCodes(m_views.DeviceCodes());
}

void TVSearchPage::ReadSearchPanel(TVSearchSMSParam &param) const
{
    param.SetMessageText(m_message->text());
    param.SetMobileNumber(m_numbers->currentText());
    TVSearchPanelRules::FolderChecks checks{};
    for (int code = 0; code < TVSearchPanelRules::kFolderItems; ++code)
        checks[code] = m_folders->item(code)->checkState() == Qt::Checked;
    param.SetFolderMask(TVSearchPanelRules::MaskFromChecks(checks, m_showRecipients->isChecked()));
    param.SetDeviceCode(m_deviceCode->currentText());
    param.SetUseDateRange(m_filterByDate->isChecked());
    if (m_filterByDate->isChecked()) {
        param.SetDateFrom(TVSearchPanelRules::RangeStart(m_from->date()));
        param.SetDateTo(TVSearchPanelRules::RangeEnd(m_to->date()));
    }
}

void TVSearchPage::WriteSearchPanel(const TVSearchSMSParam &param, bool showRecipients)
{
    m_message->setText(param.GetMessageText());
    {
        // Writing the number is no typing: nothing is looked up for it.
        const QSignalBlocker quiet(m_numbers);
        m_numbers->setEditText(param.GetMobileNumber());
    }
    m_deviceCode->setEditText(param.GetDeviceCode());
    const TVSearchPanelRules::FolderChecks checks = TVSearchPanelRules::ChecksFromMask(param.GetFolderMask());
    for (int code = 0; code < TVSearchPanelRules::kFolderItems; ++code)
        m_folders->item(code)->setCheckState(checks[code] ? Qt::Checked : Qt::Unchecked);
    m_showRecipients->setChecked(showRecipients);
    m_filterByDate->setChecked(param.GetUseDateRange());
    if (param.GetDateFrom().isValid())
        m_from->setDate(param.GetDateFrom().date());
    if (param.GetDateTo().isValid())
        m_to->setDate(TVSearchPanelRules::LastDayOf(param.GetDateTo()));
}

void TVSearchPage::SetCaption(const QString &caption)
{
    m_caption = caption;
    emit CaptionChanged(caption);
}

void TVSearchPage::RunSearch()
{
    TVDBItemList_SMSSearch &search = m_views.Search();
    search.CloseDataSet();
    TVSearchSMSParam &param = m_views.SearchParam();
    ReadSearchPanel(param);
    if (!TVFolderCodes::SelectsAny(param.GetFolderMask())) {
        SetCaption(TVSearchPanelRules::SearchCaption());
        MessageBox::information(window(), TVSearchPanelRules::NoFolderText());
        return;
    }
    search.SetSQLDialect(m_views.Dialect());
    if (!search.SetSearch(param) || !m_views.IsConnected() || !search.OpenBrowse()) {
        SetCaption(TVSearchPanelRules::SearchCaption());
        return;
    }
    const std::optional<int> count = search.GetViewModel()->CountAll();
    SetCaption(TVSearchPanelRules::SearchCaption(count.value_or(search.GetViewModel()->rowCount())));
}

void TVSearchPage::NumberTextChanged(const QString &text)
{
    if (!TVSearchPanelRules::SuggestionsWanted(text)) {
        // Several numbers: suggestions would only get in the way.
        m_suggesting = false;
        m_suggestTimer.stop();
        m_numbers->completer()->popup()->hide();
        m_numbers->completer()->setCompletionMode(QCompleter::InlineCompletion);
        return;
    }
    if (!m_suggesting && m_numbers->findText(text) < 0) {
        m_suggesting = true;
        m_numbers->completer()->setCompletionMode(QCompleter::PopupCompletion);
    }
    if (text.isEmpty()) {
        m_suggestTimer.stop();
        const QSignalBlocker quiet(m_numbers);
        m_numbers->clear();
        return;
    }
    if (m_suggesting)
        m_suggestTimer.start();
}

void TVSearchPage::SuggestMobileNumbers()
{
    TVSearchSMSParam param;
    ReadSearchPanel(param);
    const QString number = param.GetMobileNumber();
    if (number.isEmpty() || !TVSearchPanelRules::SuggestionsWanted(number) || !m_views.IsConnected() ||
        param.GetFolderMask() <= 0)
        return;
    const QStringList found =
        TVSearchPanelRules::SuggestMobileNumbers(m_views.Database(), number, param.GetFolderMask(), m_views.Dialect());
    const QSignalBlocker quiet(m_numbers);
    const QString typed = m_numbers->currentText();
    for (const QString &value : found) {
        if (m_numbers->findText(value) < 0)
            m_numbers->addItem(value);
    }
    m_numbers->model()->sort(0);
    m_numbers->setEditText(typed);
}
