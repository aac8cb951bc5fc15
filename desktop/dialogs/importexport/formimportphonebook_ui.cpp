// The layout of the import and export dialog: the tool bars, the source
// page with its field links, the group page and the progress row, and what
// each task shows of them. Reading sources and running the jobs are in
// formimportphonebook.cpp.
#include "desktop/dialogs/importexport/formimportphonebook.h"

#include "desktop/data/importexport/sms_database_export.h"
#include "desktop/data/progress/progress_status.h"
#include "desktop/data/progress/progress_thread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Adds a text-only button to the end of the bar. The bar owns the button, and the caller connects
// its click.
QToolButton *AddToolButton(QToolBar *bar, const QString &name, const QString &text)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

// The list is not editable, so a field link can only name one of the fields loaded into it, never
// typed text.
QComboBox *NewFieldList(QWidget *parent, const QString &name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(false);
    return combo;
}

} // namespace

// Builds the widgets of every mode at once, and LayoutForMode later hides the ones the current
// mode does not use. m_model must exist before this runs, because the source grid is bound to it
// here. Signals are connected last, once every widget they use exists.
void TFormImportPhonebook::SetupUi()
{
    setWindowTitle(tr("Import"));
    setObjectName(QStringLiteral("FormImportPhonebook"));
    auto *root = new QVBoxLayout(this);

    // One row holds the bars and panels of all modes side by side. Only the current mode's ones
    // stay visible, and the final stretch keeps them at the left.
    auto *bands = new QHBoxLayout();
    m_toolBarImportSMS = new QToolBar(this);
    m_toolBarImportSMS->setObjectName(QStringLiteral("ToolBarImportSMS"));
    m_toolButtonSendSMS = AddToolButton(m_toolBarImportSMS, QStringLiteral("ToolButtonSendSMS"), tr("Send"));
    bands->addWidget(m_toolBarImportSMS);

    m_panelDevice = new QWidget(this);
    m_panelDevice->setObjectName(QStringLiteral("PanelDevice_ComboBox"));
    auto *deviceRow = new QHBoxLayout(m_panelDevice);
    deviceRow->setContentsMargins(0, 0, 0, 0);
    deviceRow->addWidget(new QLabel(tr("Device Code :"), m_panelDevice));
    m_comboBoxDevice = new QComboBox(m_panelDevice);
    m_comboBoxDevice->setObjectName(QStringLiteral("ComboBoxDevice"));
    deviceRow->addWidget(m_comboBoxDevice);
    bands->addWidget(m_panelDevice);

    // The send-priority and options menus live here; the bar stays hidden.
    m_toolBarSMSMessage = new QToolBar(this);
    m_toolBarSMSMessage->setObjectName(QStringLiteral("ToolBarSMSMessage"));
    // BuildMessageMenus adds its buttons to m_toolBarSMSMessage, so it runs after that bar is
    // created. It also checks the menu items from m_profile at this point.
    BuildMessageMenus();
    bands->addWidget(m_toolBarSMSMessage);

    m_toolBarImportContact = new QToolBar(this);
    m_toolBarImportContact->setObjectName(QStringLiteral("ToolBarImportPhonebookContact"));
    m_toolButtonImportContact =
        AddToolButton(m_toolBarImportContact, QStringLiteral("ToolButtonImportPhonebookContact"), tr("Import"));
    bands->addWidget(m_toolBarImportContact);

    m_panelOverwrite = new QGroupBox(tr("Overwrite Options"), this);
    m_panelOverwrite->setObjectName(QStringLiteral("PanelImportPhonebookContactOverwriteOptions"));
    auto *overwrite = new QVBoxLayout(m_panelOverwrite);
    m_checkBoxOverwrite = new QCheckBox(tr("Update Contact With Duplicate Mobile Number"), m_panelOverwrite);
    m_checkBoxOverwrite->setObjectName(QStringLiteral("CheckBoxPhonbookContactEnabledOverwrite"));
    m_checkBoxGroupIfOverwrite = new QCheckBox(tr("Add Duplicate Contact To Group Only if Updated"), m_panelOverwrite);
    m_checkBoxGroupIfOverwrite->setObjectName(QStringLiteral("CheckBoxAddDuplicateContactToGroupIfOverwrite"));
    overwrite->addWidget(m_checkBoxOverwrite);
    overwrite->addWidget(m_checkBoxGroupIfOverwrite);
    bands->addWidget(m_panelOverwrite);

    m_toolBarExportSMS = new QToolBar(this);
    m_toolBarExportSMS->setObjectName(QStringLiteral("ToolBarExportSMS"));
    m_toolButtonExportSMS = AddToolButton(m_toolBarExportSMS, QStringLiteral("ToolButtonExportSMS"), tr("Export"));
    bands->addWidget(m_toolBarExportSMS);
    bands->addStretch();
    root->addLayout(bands);

    m_pageControlMain = new QTabWidget(this);
    m_pageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    root->addWidget(m_pageControlMain);

    // The page has no parent when created; addTab reparents it into the tab widget.
    m_tabSheetSource = new QWidget();
    m_tabSheetSource->setObjectName(QStringLiteral("TabSheetSource"));
    auto *source = new QVBoxLayout(m_tabSheetSource);

    m_groupBoxConnection = new QGroupBox(tr("Database Connection Settings"), m_tabSheetSource);
    m_groupBoxConnection->setObjectName(QStringLiteral("GroupBoxConnection"));
    auto *connectionRow = new QHBoxLayout(m_groupBoxConnection);
    connectionRow->addWidget(new QLabel(tr("Connection string :"), m_groupBoxConnection));
    m_editConnectionString = new QLineEdit(m_groupBoxConnection);
    m_editConnectionString->setObjectName(QStringLiteral("EditConnectionString"));
    // The placeholder only shows the expected key=value shape; it is never taken as a value.
    m_editConnectionString->setPlaceholderText(QStringLiteral("Driver=QPSQL;Host=...;Database=...;User=...;Password=..."));
    connectionRow->addWidget(m_editConnectionString);
    m_buttonCreateConnectionString = new QPushButton(QStringLiteral("..."), m_groupBoxConnection);
    m_buttonCreateConnectionString->setObjectName(QStringLiteral("ButtonCreateConnectionString"));
    // Enter in the box applies the typed string; it does not open the
    // connection dialog.
    m_buttonCreateConnectionString->setAutoDefault(false);
    connectionRow->addWidget(m_buttonCreateConnectionString);
    source->addWidget(m_groupBoxConnection);

    m_groupBoxDataSet = new QGroupBox(tr("DataSet"), m_tabSheetSource);
    m_groupBoxDataSet->setObjectName(QStringLiteral("GroupBoxDataSet"));
    auto *dataSet = new QVBoxLayout(m_groupBoxDataSet);
    auto *tableRow = new QHBoxLayout();
    m_labelTableName = new QLabel(tr("Table Name : "), m_groupBoxDataSet);
    m_labelTableName->setObjectName(QStringLiteral("LabelTableName"));
    m_comboBoxTableNames = new QComboBox(m_groupBoxDataSet);
    m_comboBoxTableNames->setObjectName(QStringLiteral("ComboBoxTableNames"));
    tableRow->addWidget(m_labelTableName);
    // A stretch factor of 1 gives the table list all the spare width of the row.
    tableRow->addWidget(m_comboBoxTableNames, 1);
    dataSet->addLayout(tableRow);
    m_dbGridSource = new QTableView(m_groupBoxDataSet);
    m_dbGridSource->setObjectName(QStringLiteral("DBGridSource"));
    m_dbGridSource->setModel(m_model);
    // The grid only previews the source data: editing is off, and clicks select whole rows.
    m_dbGridSource->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dbGridSource->setSelectionBehavior(QAbstractItemView::SelectRows);
    dataSet->addWidget(m_dbGridSource, 1);

    m_groupBoxLinkSMS = new QGroupBox(tr("Field Link"), m_groupBoxDataSet);
    m_groupBoxLinkSMS->setObjectName(QStringLiteral("GroupBoxFieldLinkImportSMS"));
    auto *smsLinks = new QGridLayout(m_groupBoxLinkSMS);
    m_comboBoxSFMobileNumber = NewFieldList(m_groupBoxLinkSMS, QStringLiteral("ComboBoxSF_MobileNumber"));
    m_comboBoxSFSMSMessage = NewFieldList(m_groupBoxLinkSMS, QStringLiteral("ComboBoxSF_SMSMessage"));
    // In each SMS row the list on the left picks the source column that feeds the fixed target
    // named by the label on the right.
    smsLinks->addWidget(m_comboBoxSFMobileNumber, 0, 0);
    smsLinks->addWidget(new QLabel(QStringLiteral("MOBILENUMBER"), m_groupBoxLinkSMS), 0, 1);
    smsLinks->addWidget(m_comboBoxSFSMSMessage, 1, 0);
    smsLinks->addWidget(new QLabel(QStringLiteral("SMSMESSAGE"), m_groupBoxLinkSMS), 1, 1);
    dataSet->addWidget(m_groupBoxLinkSMS);

    m_groupBoxLinkContact = new QGroupBox(tr("Field Link"), m_groupBoxDataSet);
    m_groupBoxLinkContact->setObjectName(QStringLiteral("GroupBoxFieldLinkPhonebookContact"));
    auto *contactLinks = new QGridLayout(m_groupBoxLinkContact);
    // Entry i here and PhonebookFieldNames()[i] must describe the same field, because the loop
    // pairs a list with its label by index.
    static const char *const contactNames[ContactFieldCount] = {
        "ComboBoxSFContact_ContactName",  "ComboBoxSFContact_MobileNumber",  "ComboBoxSFContact_FirstName",
        "ComboBoxSFContact_LastName",     "ComboBoxSFContact_Title",         "ComboBoxSFContact_Organization",
        "ComboBoxSFContact_Email",        "ComboBoxSFContact_StreetAddress", "ComboBoxSFContact_City",
        "ComboBoxSFContact_ZIPCode",      "ComboBoxSFContact_Country"};
    for (int i = 0; i < ContactFieldCount; ++i) {
        m_contactLinks[size_t(i)] = NewFieldList(m_groupBoxLinkContact, QString::fromLatin1(contactNames[i]));
        // Fields run down columns of six rows. For example, i = 7 gives row 1 and column 2, so its
        // list goes in column 2 and its label in column 3. Eleven fields fill rows 0–5 of the
        // first pair of columns and rows 0–4 of the second.
        const int row = i % 6;
        const int column = (i / 6) * 2;
        contactLinks->addWidget(m_contactLinks[size_t(i)], row, column);
        contactLinks->addWidget(new QLabel(TVContactFieldLinks::PhonebookFieldNames()[i], m_groupBoxLinkContact), row,
                                column + 1);
    }
    dataSet->addWidget(m_groupBoxLinkContact);

    m_groupBoxLinkExport = new QGroupBox(tr("Field Link"), m_groupBoxDataSet);
    m_groupBoxLinkExport->setObjectName(QStringLiteral("GroupBoxFieldLinkExportSMS"));
    auto *exportLinks = new QGridLayout(m_groupBoxLinkExport);
    // Entry i here pairs by index with TVSmsExportLinks::Captions()[i], so both must keep the same
    // order.
    static const char *const exportNames[TVSmsExportLinks::Count] = {
        "ComboBoxExportSMSDestField_MobileNumber", "ComboBoxExportSMSDestField_SMSMessage",
        "ComboBoxExportSMSDestField_Date",         "ComboBoxExportSMSDestField_Subject",
        "ComboBoxExportSMSDestField_ContactName",  "ComboBoxExportSMSDestField_GroupName",
        "ComboBoxExportSMSDestField_SMSType",      "ComboBoxExportSMSDestField_DeviceCode",
        "ComboBoxExportSMSDestField_IMSI"};
    for (int i = 0; i < TVSmsExportLinks::Count; ++i) {
        m_exportLinks[size_t(i)] = NewFieldList(m_groupBoxLinkExport, QString::fromLatin1(exportNames[i]));
        // Export links run down columns of five rows, with the caption first and the list after
        // it. For example, i = 6 gives row 1, caption in column 2, list in column 3. Nine links
        // fill rows 0–4 and then rows 0–3.
        const int row = i % 5;
        const int column = (i / 5) * 2;
        exportLinks->addWidget(new QLabel(TVSmsExportLinks::Captions()[i], m_groupBoxLinkExport), row, column);
        exportLinks->addWidget(m_exportLinks[size_t(i)], row, column + 1);
    }
    dataSet->addWidget(m_groupBoxLinkExport);
    source->addWidget(m_groupBoxDataSet, 1);
    m_pageControlMain->addTab(m_tabSheetSource, tr("Source"));

    m_tabSheetGroup = new QWidget();
    m_tabSheetGroup->setObjectName(QStringLiteral("TabSheetPhonebookGroup"));
    auto *group = new QVBoxLayout(m_tabSheetGroup);
    group->addWidget(new QLabel(tr("Add Imported Contact To Selected Grup :"), m_tabSheetGroup));
    m_checkListBoxGroupList = new QListWidget(m_tabSheetGroup);
    m_checkListBoxGroupList->setObjectName(QStringLiteral("CheckListBoxGroupList"));
    group->addWidget(m_checkListBoxGroupList);
    m_pageControlMain->addTab(m_tabSheetGroup, tr("Group"));

    auto *progressRow = new QHBoxLayout();
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBarImport"));
    // The range 0–100 means the bar takes a percentage.
    m_progressBar->setRange(0, 100);
    m_buttonStop = new QPushButton(tr("Stop"), this);
    m_buttonStop->setObjectName(QStringLiteral("ButtonStopImport"));
    progressRow->addWidget(m_progressBar, 1);
    progressRow->addWidget(m_buttonStop);
    root->addLayout(progressRow);
    // The progress row stays hidden until a job runs.
    m_progressBar->hide();
    m_buttonStop->hide();

    resize(497, 560);

    connect(m_buttonCreateConnectionString, &QPushButton::clicked, this,
            &TFormImportPhonebook::ButtonCreateConnectionStringClick);
    connect(m_editConnectionString, &QLineEdit::returnPressed, this, &TFormImportPhonebook::ApplyConnectionString);
    // activated fires only when the user picks an entry, not on setCurrentIndex. Filling or
    // preselecting the table list in code therefore does not run ComboBoxTableNamesChange.
    connect(m_comboBoxTableNames, &QComboBox::activated, this, &TFormImportPhonebook::ComboBoxTableNamesChange);
    connect(m_toolButtonSendSMS, &QToolButton::clicked, this, &TFormImportPhonebook::ToolButtonSendSMSClick);
    connect(m_toolButtonImportContact, &QToolButton::clicked, this,
            &TFormImportPhonebook::ToolButtonImportPhonebookContactClick);
    connect(m_toolButtonExportSMS, &QToolButton::clicked, this, &TFormImportPhonebook::ToolButtonExportSMSClick);
    // Stop only asks the running job's status to stop and does not wait for it. With no job set,
    // the click does nothing.
    connect(m_buttonStop, &QPushButton::clicked, this, [this] {
        if (m_job)
            m_job->GetStatus().RequestStop();
    });
}

// Shows only the bars, panels, link boxes and tabs of the current mode. It relies on SetupUi
// having built all of them.
void TFormImportPhonebook::LayoutForMode()
{
    const FormMode mode = GetMode();
    // Importing SMS from a file and from a database share one layout.
    const bool sms = mode == FormMode::ImportSmsFromFile || mode == FormMode::ImportSmsFromDatabase;
    const bool contacts = mode == FormMode::ImportContactsFromFile;
    const bool exporting = mode == FormMode::ExportSmsToDatabase;
    // The Group tab, where imported contacts are added to groups, is shown only when importing
    // contacts.
    m_pageControlMain->setTabVisible(m_pageControlMain->indexOf(m_tabSheetGroup), contacts);
    m_groupBoxLinkSMS->setVisible(sms);
    m_groupBoxLinkContact->setVisible(contacts);
    m_groupBoxLinkExport->setVisible(exporting);
    m_toolBarImportSMS->setVisible(sms);
    m_panelDevice->setVisible(sms);
    // This bar is hidden in every mode. The menus it holds still keep the choices that MenuOptions
    // reads.
    m_toolBarSMSMessage->setVisible(false);
    m_toolBarImportContact->setVisible(contacts);
    m_panelOverwrite->setVisible(contacts);
    m_toolBarExportSMS->setVisible(exporting);
    // When exporting, the source page names the destination table, so its tab is renamed. Other
    // modes leave its text as it is.
    if (exporting)
        m_pageControlMain->setTabText(m_pageControlMain->indexOf(m_tabSheetSource), tr("Destination"));
    m_pageControlMain->setCurrentWidget(m_tabSheetSource);
}
