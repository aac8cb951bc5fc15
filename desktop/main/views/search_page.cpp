/*
 * Builds the message search page: a criteria panel on the left of a splitter and the results grid
 * on the right, fed by the window's search view model. RunSearch reads the panel into the window's
 * shared search criteria, closes the previous result and hands a request to the background search;
 * its signals then open the first page on the view (PageRead), put the count into the caption
 * (Counted) or report the failure. Requery reads the shown rows again in the background, and
 * m_rowsMoved, set by any change to the view's rows, makes a refresh that arrives after such a
 * change be dropped. Typing in the number box restarts a one-second single-shot timer that looks
 * up matching numbers.
 */
#include "desktop/main/views/search_page.h"

#include "core/messages/folder_codes.h"
#include "desktop/data/views/search_sms_param.h"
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
    // Row n of the list is folder code n; ReadSearchPanel and WriteSearchPanel address the items
    // by that index, so the list must keep this order.
    for (int code = 0; code < TVSearchPanelRules::kFolderItems; ++code) {
        auto *item = new QListWidgetItem(TVFolderCodes::Name(code), m_folders);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    panelLayout->addWidget(m_folders, 1);
    m_showRecipients = new QCheckBox(tr("Display SMS recipient"), panel);
    m_showRecipients->setObjectName(QStringLiteral("CheckBoxSearchSMSDisplaySMSRecipient"));
    // Checked by default, so MaskFromChecks adds the recipient folders of each checked sent folder
    // unless the user clears it.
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
    m_stopButton = new QPushButton(tr("Stop"), panel);
    m_stopButton->setObjectName(QStringLiteral("ButtonStopSearch"));
    m_stopButton->setEnabled(false);
    buttons->addWidget(m_stopButton);
    m_export = new QToolButton(panel);
    m_export->setObjectName(QStringLiteral("ToolButtonExportSMS"));
    m_export->setText(tr("Export SMS"));
    m_export->setPopupMode(QToolButton::InstantPopup);
    buttons->addWidget(m_export);
    panelLayout->addLayout(buttons);
    m_state = new QLabel(panel);
    m_state->setObjectName(QStringLiteral("LabelSearchState"));
    m_state->setWordWrap(true);
    panelLayout->addWidget(m_state);

    m_grid = new TVDataGrid(QStringLiteral("DBGridSMSSearch"), splitter);
    m_grid->SetColumns(TVGridColumnSets::SearchAndDeleted());
    m_grid->SetKeyField(QStringLiteral("SMSID"));
    m_grid->GetGridModel().SetBoldWhenZero(QStringLiteral("SMSSTATUS"));
    // The search counts what it finds itself; the grid takes that count.
    m_grid->SetCountedByOwner(true);
    m_grid->SetSourceModel(m_views.Search().GetViewModel());
    splitter->addWidget(panel);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 1);

    connect(m_filterByDate, &QCheckBox::toggled, this, &TVSearchPage::FilterByDateChanged);
    // Called once by hand because toggled fires only on a change: the date pickers and their
    // labels start disabled, matching the unchecked box.
    FilterByDateChanged(false);
    connect(m_searchButton, &QPushButton::clicked, this, &TVSearchPage::RunSearch);
    connect(m_stopButton, &QPushButton::clicked, this, &TVSearchPage::StopSearch);
    connect(&m_background, &TVBackgroundSearch::PageRead, this, &TVSearchPage::PageRead);
    connect(&m_background, &TVBackgroundSearch::Counted, this, &TVSearchPage::Counted);
    connect(&m_background, &TVBackgroundSearch::Failed, this, &TVSearchPage::Failed);
    connect(&m_background, &TVBackgroundSearch::Refreshed, this, &TVSearchPage::Refreshed);
    // A refresh's rows fit only the rows it was taken from.
    TVMessageViewModel *rows = m_views.Search().GetViewModel();
    // Any insert, removal or reset of the view's rows marks a running refresh's snapshot as out of
    // date.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, [this] { m_rowsMoved = true; });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { m_rowsMoved = true; });
    // So does a window of rows read elsewhere in the view.
    connect(rows, &TVMessageViewModel::WindowMoving, this, [this] { m_rowsMoved = true; });
    connect(rows, &TVMessageViewModel::RowsArrived, this, [this] { m_rowsMoved = true; });
    // The codes are read again each time the drop-down opens, so devices added meanwhile show
    // without reopening the page.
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
    // The element type is spelled out because the braced list mixes QDateEdit and QLabel pointers,
    // from which no single type could be deduced.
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
    // The text as typed, which may hold several numbers separated by commas.
    param.SetMobileNumber(m_numbers->currentText());
    TVSearchPanelRules::FolderChecks checks{};
    for (int code = 0; code < TVSearchPanelRules::kFolderItems; ++code)
        checks[code] = m_folders->item(code)->checkState() == Qt::Checked;
    param.SetFolderMask(TVSearchPanelRules::MaskFromChecks(checks, m_showRecipients->isChecked()));
    param.SetDeviceCode(m_deviceCode->currentText());
    param.SetUseDateRange(m_filterByDate->isChecked());
    // With the filter off the dates are not written, so the criteria keep whatever dates they held
    // before.
    if (m_filterByDate->isChecked()) {
        // From 3 May and To 5 May become the range from 3 May 00:00 up to, not including, 6 May
        // 00:00.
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
    // An invalid date leaves its picker on the day it already shows.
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

QString TVSearchPage::GetStateText() const
{
    return m_state->text();
}

void TVSearchPage::ShowState(const QString &text)
{
    m_state->setText(text);
    // Each state change also sets the Stop button, so it is enabled exactly while the background
    // search runs.
    m_stopButton->setEnabled(m_background.IsSearching());
}

void TVSearchPage::RunSearch()
{
    // The running search is stopped before the view it fills is closed and the criteria are
    // replaced.
    m_background.Stop();
    TVDBItemList_SMSSearch &search = m_views.Search();
    search.CloseDataSet();
    TVSearchSMSParam &param = m_views.SearchParam();
    ReadSearchPanel(param);
    ShowState({});
    // No folder checked: the caption loses its count, the user is told, and no search starts; the
    // view stays closed.
    if (!TVFolderCodes::SelectsAny(param.GetFolderMask())) {
        SetCaption(TVSearchPanelRules::SearchCaption());
        MessageBox::information(window(), TVSearchPanelRules::NoFolderText());
        return;
    }
    // The dialect is set before SetSearch, which builds the statement with it.
    search.SetSQLDialect(m_views.Dialect());
    // When the criteria are refused or the window is disconnected, the view stays closed and the
    // caption has no count.
    if (!search.SetSearch(param) || !m_views.IsConnected()) {
        SetCaption(TVSearchPanelRules::SearchCaption());
        return;
    }
    StartSearch();
}

TVBackgroundSearch::Request TVSearchPage::MakeRequest()
{
    const TVDBItemList_SMSSearch &search = m_views.Search();
    TVBackgroundSearch::Request request;
    request.connectionString = m_views.ConnectionString();
    request.dialect = m_views.Dialect();
    request.param = m_views.SearchParam();
    request.order = search.GetIndexFieldNames();
    request.pageSize = search.GetCacheSize();
    request.maxRows = search.GetMaxRecordCount();
    return request;
}

void TVSearchPage::StartSearch()
{
    SetCaption(TVSearchPanelRules::SearchCaption());
    m_background.Start(MakeRequest());
    ShowState(TVSearchPanelRules::SearchingText());
}

void TVSearchPage::PageRead(const TVMessageViewModel::Snapshot &rows)
{
    // Later pages are read on the window's connection, as the grid scrolls.
    m_views.Search().OpenRead(rows);
    // The first page is on screen; the state line now waits for the count.
    ShowState(TVSearchPanelRules::CountingText());
}

void TVSearchPage::Counted(std::optional<int> count)
{
    TVMessageViewModel *rows = m_views.Search().GetViewModel();
    // The scroll bar covers every row found, up to the search's maximum.
    if (count && m_grid->CountsWhenOpened())
        rows->TakeCount(*count);
    SetCaption(TVSearchPanelRules::SearchCaption(count.value_or(rows->rowCount())));
    ShowState({});
}

void TVSearchPage::Failed(const TVDBError &error)
{
    SetCaption(TVSearchPanelRules::SearchCaption());
    ShowState(TVSearchPanelRules::FailedText(error.text));
}

void TVSearchPage::StopSearch()
{
    // Nothing running: the state line of a finished or failed search is left as it is.
    if (!m_background.IsSearching())
        return;
    m_background.Stop();
    SetCaption(TVSearchPanelRules::SearchCaption());
    ShowState(TVSearchPanelRules::StoppedText());
}

void TVSearchPage::Reorder()
{
    TVDBItemList_SMSSearch &search = m_views.Search();
    // With no result shown and none being read there is nothing to sort again.
    if (!search.IsBrowseOpen() && !m_background.IsSearching())
        return;
    search.CloseDataSet();
    // Disconnected, the view stays closed until the next search.
    if (m_views.IsConnected())
        StartSearch();
}

void TVSearchPage::Requery()
{
    TVDBItemList_SMSSearch &search = m_views.Search();
    if (!search.IsBrowseOpen() || !m_views.IsConnected())
        return;
    // Cleared before the snapshot is taken, so only changes made after it count against the
    // refresh.
    m_rowsMoved = false;
    m_background.Refresh(MakeRequest(), search.GetViewModel()->GetSnapshot());
}

// The refreshed rows replace the view's only when nothing moved since the snapshot; otherwise they
// are dropped and the next Requery starts over.
void TVSearchPage::Refreshed(const TVMessageViewModel::Snapshot &rows)
{
    // Rows read or reset meanwhile: the next refresh starts from them.
    if (!m_rowsMoved)
        m_views.Search().GetViewModel()->Apply(rows);
}

void TVSearchPage::NumberTextChanged(const QString &text)
{
    // A comma turns suggestions off: the timer stops, the popup hides and the completer switches
    // to inline completion.
    if (!TVSearchPanelRules::SuggestionsWanted(text)) {
        // Several numbers: suggestions would only get in the way.
        m_suggesting = false;
        m_suggestTimer.stop();
        m_numbers->completer()->popup()->hide();
        m_numbers->completer()->setCompletionMode(QCompleter::InlineCompletion);
        return;
    }
    // Suggestions come back only once the text is not one of the box's items, so picking a listed
    // number starts no look-up.
    if (!m_suggesting && m_numbers->findText(text) < 0) {
        m_suggesting = true;
        m_numbers->completer()->setCompletionMode(QCompleter::PopupCompletion);
    }
    // Empty text drops the suggestions gathered so far; signals are blocked so clearing does not
    // call this method again.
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
    // A local copy of the criteria, so the window's search criteria stay as the last search left
    // them.
    TVSearchSMSParam param;
    ReadSearchPanel(param);
    const QString number = param.GetMobileNumber();
    // The text is checked again because it may have changed during the delay; with no folder
    // checked the mask is zero and nothing is looked up.
    if (number.isEmpty() || !TVSearchPanelRules::SuggestionsWanted(number) || !m_views.IsConnected() ||
        param.GetFolderMask() <= 0)
        return;
    const QStringList found =
        TVSearchPanelRules::SuggestMobileNumbers(m_views.Database(), number, param.GetFolderMask(), m_views.Dialect());
    // Blocked so adding, sorting and restoring the text do not restart the timer.
    const QSignalBlocker quiet(m_numbers);
    // Adding the first item to an empty box can change its edit text; the typed text is written
    // back after sorting.
    const QString typed = m_numbers->currentText();
    for (const QString &value : found) {
        // Numbers already listed are skipped, so repeated look-ups do not duplicate items.
        if (m_numbers->findText(value) < 0)
            m_numbers->addItem(value);
    }
    m_numbers->model()->sort(0);
    m_numbers->setEditText(typed);
}
