/*
 * Checks the MessageBox, FileDialog and modal-dialog wrappers that tests answer in place of a
 * user. Answers are queued with setNextAnswer or setNextFileName and used in order. Each call is
 * recorded for later checks. A call with no answer queued, or an answer never used, fails the test
 * non-fatally, while the call returns the default button, an empty name or Rejected. FileDialog's
 * filter and suffix helpers are checked on their own through tables of cases.
 */
#include "desktop/main/application_title.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/message_box.h"

#include "probe_dialog.h"
#include "desktop/widget_test.h"

#include <gtest/gtest-spi.h>

#include <functional>

namespace {

using Button = MessageBox::Button;

// Widget fixture whose TearDown reports queued answers left unused, as the never-asked-for test
// shows.
class ModalWrappersTest : public WidgetTest {};

// One MessageBox kind: how to ask it, and the icon and buttons each call must record.
struct BoxCase {
    const char *name;
    std::function<Button(const QString &text)> ask;
    QMessageBox::Icon icon;
    MessageBox::Buttons buttons;
};

// Prints only the case name, so gtest's messages do not try to print the std::function.
void PrintTo(const BoxCase &c, std::ostream *os) { *os << c.name; }

class MessageBoxKindTest : public ModalWrappersTest, public ::testing::WithParamInterface<BoxCase> {};

// Two answers queued before two questions come back in queue order, Yes then No, for each kind;
// with no caption given, each call records the application title.
TEST_P(MessageBoxKindTest, TakesTheQueuedAnswerAndRecordsWhatItAsked)
{
    const BoxCase &c = GetParam();
    MessageBox::setNextAnswer(Button::Yes);
    MessageBox::setNextAnswer(Button::No);

    EXPECT_EQ(c.ask(QStringLiteral("first")), Button::Yes);
    EXPECT_EQ(c.ask(QStringLiteral("second")), Button::No);

    const QList<MessageBox::Call> calls = MessageBox::calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].text, QStringLiteral("first"));
    EXPECT_EQ(calls[1].text, QStringLiteral("second"));
    for (const MessageBox::Call &call : calls) {
        EXPECT_EQ(call.icon, c.icon);
        EXPECT_EQ(call.buttons, c.buttons);
        EXPECT_EQ(call.caption, ApplicationTitle());
    }
}

// The last argument names each instantiation after its case, giving readable test names.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxKindTest,
    ::testing::Values(
        BoxCase{"Question", [](const QString &t) { return MessageBox::question(nullptr, t); }, QMessageBox::Question,
                MessageBox::Buttons(Button::Yes | Button::No)},
        BoxCase{"Warning", [](const QString &t) { return MessageBox::warning(nullptr, t); }, QMessageBox::Warning,
                Button::Ok},
        BoxCase{"Error", [](const QString &t) { return MessageBox::error(nullptr, t); }, QMessageBox::Critical,
                Button::Ok},
        BoxCase{"Information", [](const QString &t) { return MessageBox::information(nullptr, t); },
                QMessageBox::Information, Button::Ok}),
    [](const auto &info) { return std::string(info.param.name); });

// A caption passed in is recorded as given; without one, the title at the time of the call is
// used.
TEST_F(ModalWrappersTest, MessageBoxKeepsAGivenCaptionAndDefaultButton)
{
    SetApplicationTitle(QStringLiteral("PC Vantrel"));
    MessageBox::setNextAnswer(Button::No);
    MessageBox::setNextAnswer(Button::Ok);

    MessageBox::warning(nullptr, QStringLiteral("Are you sure want to delete 2 selected Contact ?"),
                        Button::Yes | Button::No, Button::No, QStringLiteral("Contact Delete Confirmation"));
    MessageBox::information(nullptr, QStringLiteral("Please select the Device Code"));
    // The title changes after both calls, and the second call still records the earlier title, so
    // captions are fixed when asked.
    SetApplicationTitle(QStringLiteral("Quelvo"));

    const QList<MessageBox::Call> calls = MessageBox::calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].caption, QStringLiteral("Contact Delete Confirmation"));
    EXPECT_EQ(calls[0].defaultButton, Button::No);
    EXPECT_EQ(calls[0].buttons, MessageBox::Buttons(Button::Yes | Button::No));
    EXPECT_EQ(calls[1].caption, QStringLiteral("PC Vantrel"));
}

// With nothing queued, the warning fails non-fatally, quoting its text, and returns the default
// button No.
TEST_F(ModalWrappersTest, AnUnansweredMessageBoxFailsTheTestAndTakesTheDefaultButton)
{
    Button answer = Button::Yes;
    EXPECT_NONFATAL_FAILURE(answer = MessageBox::warning(nullptr, QStringLiteral("Delete?"), Button::Yes | Button::No,
                                                          Button::No),
                            "message box not answered by the test: \"Delete?\"");
    EXPECT_EQ(answer, Button::No);
}

// An answer left in the queue is reported at TearDown. Calling it inside the macro captures that
// failure, and SetUp afterwards rebuilds the fixture for gtest's own TearDown.
TEST_F(ModalWrappersTest, AnAnswerQueuedButNeverAskedForFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            MessageBox::setNextAnswer(Button::Yes);
            TearDown();
        },
        "never asked for");
    SetUp();
}

// Names come out in queue order; a saved name without a suffix gets the default suffix, and an
// empty name, a cancel, stays empty.
TEST_F(ModalWrappersTest, FileDialogTakesTheQueuedNamesInOrder)
{
    FileDialog::setNextFileName(QStringLiteral("/tmp/in.xlsx"));
    FileDialog::setNextFileName(QStringLiteral("/tmp/backup"));
    FileDialog::setNextFileName(QString());

    EXPECT_EQ(FileDialog::getOpenFileName(nullptr, QStringLiteral("XLS/XLSX Files|*.xls;*.xlsx")),
              QStringLiteral("/tmp/in.xlsx"));
    EXPECT_EQ(FileDialog::getSaveFileName(nullptr, QStringLiteral("Quelvo Backup (*.qvbk)|*.qvbk"),
                                          QStringLiteral("*.qvbk")),
              QStringLiteral("/tmp/backup.qvbk"));
    // An empty name is the user cancelling; no suffix makes it a file name.
    EXPECT_EQ(FileDialog::getSaveFileName(nullptr, QStringLiteral("Text Files (*.txt)|*.txt"), QStringLiteral("txt")),
              QString());

    const QList<FileDialog::Call> calls = FileDialog::calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].kind, FileDialog::Kind::Open);
    EXPECT_EQ(calls[0].filter, QStringLiteral("XLS/XLSX Files|*.xls;*.xlsx"));
    EXPECT_EQ(calls[1].kind, FileDialog::Kind::Save);
    // The suffix is recorded as passed, star included; only the returned name has it reduced to
    // ".qvbk".
    EXPECT_EQ(calls[1].defaultSuffix, QStringLiteral("*.qvbk"));
}

// An unanswered file dialog fails non-fatally and returns an empty name, the same as a cancel.
TEST_F(ModalWrappersTest, AnUnansweredFileDialogFailsTheTestAndCancels)
{
    QString chosen = QStringLiteral("unchanged");
    EXPECT_NONFATAL_FAILURE(chosen = FileDialog::getOpenFileName(nullptr, QStringLiteral("WAV Files (*.wav)|*.wav")),
                            "file dialog not answered by the test");
    EXPECT_TRUE(chosen.isEmpty());
}

// ExecWhenReady on a dialog with no modal runner fails non-fatally, returns Rejected and leaves
// the dialog hidden, so a test cannot block on an unexpected modal.
TEST_F(ModalWrappersTest, AModalDialogWithoutARunnerFailsTheTestAndIsRejected)
{
    TVCoreProp context;
    auto dialog = TForm0::Create<ProbeDialog>(nullptr, {}, {}, FormMode::AppSettings, &context);
    std::optional<int> result;
    EXPECT_NONFATAL_FAILURE(result = ExecWhenReady(*dialog), "modal dialog ProbeDialog shown without a modal runner");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, int(QDialog::Rejected));
    EXPECT_FALSE(dialog->isVisible());
}

// A filter in pipe-separated "description|patterns" form, and the Qt filter string it must become.
struct FilterCase {
    const char *name;
    const char *given;
    const char *expected;
};

void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.name; }

class FileDialogFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileDialogFilterTest, BecomesAQtFilter)
{
    const FilterCase &c = GetParam();
    EXPECT_EQ(FileDialog::QtFilter(QString::fromUtf8(c.given)).toStdString(), std::string(c.expected));
}

// A pattern list is appended in parentheses, with semicolons turned into spaces; a description
// naming the same patterns is kept, one naming others gets the real ones appended; pairs join with
// ";;"; text without a pipe is left alone.
INSTANTIATE_TEST_SUITE_P(
    Filters, FileDialogFilterTest,
    ::testing::Values(
        FilterCase{"PatternsAppended", "XLS/XLSX Files|*.xls;*.xlsx", "XLS/XLSX Files (*.xls *.xlsx)"},
        FilterCase{"DescriptionNamingItsPatternsKept", "XLS Files (*.xls)|*.xls", "XLS Files (*.xls)"},
        FilterCase{"DescriptionNamingOtherPatternsGetsTheRealOnes", "Text (*.txt)|*.log", "Text (*.txt) (*.log)"},
        FilterCase{"SeveralPairs", "WAV Files (*.wav)|*.wav|All Files|*.*", "WAV Files (*.wav);;All Files (*.*)"},
        FilterCase{"QtFilterLeftAlone", "Images (*.png *.jpg)", "Images (*.png *.jpg)"},
        FilterCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A chosen file name, a default suffix in any accepted form, and the name expected back.
struct SuffixCase {
    const char *name;
    const char *file;
    const char *suffix;
    const char *expected;
};

void PrintTo(const SuffixCase &c, std::ostream *os) { *os << c.name; }

class FileDialogSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(FileDialogSuffixTest, IsAppendedOnlyToANameWithoutOne)
{
    const SuffixCase &c = GetParam();
    EXPECT_EQ(FileDialog::WithDefaultSuffix(QString::fromUtf8(c.file), QString::fromUtf8(c.suffix)).toStdString(),
              std::string(c.expected));
}

// "*.ext", ".ext" and "ext" all append ".ext"; a name with its own suffix keeps it, a dot only in
// a folder name does not count, and an empty name or suffix leaves the name unchanged.
INSTANTIATE_TEST_SUITE_P(
    Suffixes, FileDialogSuffixTest,
    ::testing::Values(SuffixCase{"StarDotForm", "/tmp/a", "*.qvbk", "/tmp/a.qvbk"},
                      SuffixCase{"DotForm", "/tmp/a", ".xls", "/tmp/a.xls"},
                      SuffixCase{"BareForm", "/tmp/a", "txt", "/tmp/a.txt"},
                      SuffixCase{"NameWithOwnSuffixKept", "/tmp/a.csv", "*.xls", "/tmp/a.csv"},
                      SuffixCase{"DotInFolderOnly", "/tmp/v1.2/a", "*.xls", "/tmp/v1.2/a.xls"},
                      SuffixCase{"CancelledStaysEmpty", "", "*.xls", ""},
                      SuffixCase{"NoDefaultSuffix", "/tmp/a", "", "/tmp/a"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
