// What an operator meets first on the main window: the outbox queue's
// columns before a device is chosen, the about window, and a message window
// that fits the screen it opens on.
#include "window_journey_fixture.h"

#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/views/outbox_queue_page.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// Uses the window fixture unchanged; tests that need the real dialogs register them themselves.
class OperatorJourney : public WindowJourney {};

// Titles are read in visual order through logicalIndex, so moved columns are checked where the
// user sees them; the full set must be there with no device chosen and no rows.
TEST_P(OperatorJourney, TheOutboxQueueHasItsColumnsBeforeADeviceIsChosen)
{
    OpenWindow();
    ClickNode(TVExplorerTree::kOutbox);
    TVDataGrid &queue = *Explorer().GetQueuePage().GetGrid();
    QStringList titles;
    for (int visual = 0; visual < queue.horizontalHeader()->count(); ++visual)
        titles << queue.model()->headerData(queue.horizontalHeader()->logicalIndex(visual), Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Device Code", "Priority", "Created Date", "Schedule Send Date", "Contact Name",
                                   "Mobile Number", "Group Name", "Message", "Copy", "Sent", "Retry"}));
    EXPECT_EQ(queue.RowCount(), 0);
}

// Shown twice to check the window is reused: OK hides it, and only one FormAbout child exists
// afterwards.
TEST_P(OperatorJourney, AboutNamesTheProductAndItsVersionInAModalWindow)
{
    // Registers the real dialogs so the about action has a form to show.
    RegisterDesktopDialogs(m_registry);
    OpenWindow();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first showing" : "shown again");
        Action("actionAboutQuelvo")->trigger();
        auto *about = m_window->findChild<QDialog *>(QStringLiteral("FormAbout"));
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->isVisible());
        EXPECT_TRUE(about->isModal());
        EXPECT_EQ(about->findChild<QLabel *>(QStringLiteral("LabelProductName"))->text(), QStringLiteral("PC Vantrel"));
        EXPECT_EQ(about->findChild<QLabel *>(QStringLiteral("LabelProductVersion"))->text(),
                  QStringLiteral("Version 2.5.8"));
        QTest::mouseClick(about->findChild<QPushButton *>(QStringLiteral("ButtonOK")), Qt::LeftButton);
        EXPECT_FALSE(about->isVisible());
    }
    EXPECT_EQ(m_window->findChildren<QDialog *>(QStringLiteral("FormAbout")).size(), 1) << "one about window";
}

// A received message opens in a window as tall as its pages want, but never
// taller or wider than the screen's free area, and inside it.
TEST_P(OperatorJourney, AMessageWindowFitsTheScreenItOpensOn)
{
    RegisterDesktopDialogs(m_registry);
    ReceivedMessage m = Received(QStringLiteral("{IN1}"));
    m.text = QStringLiteral("Your parcel is ready for collection.");
    AddReceived(m);
    OpenWindow();
    ClickNode(TVExplorerTree::kInbox);
    DoubleClickRow(Folders(), QStringLiteral("SMSID"), QStringLiteral("{IN1}"));
    const QList<TForm0 *> windows = Explorer().GetDocuments().Windows();
    ASSERT_EQ(windows.size(), 1);
    TForm0 *window = windows.first();
    ASSERT_TRUE(window->isVisible());
    // Pending events are processed so the window has its final size and place before its frame is
    // measured.
    QApplication::processEvents();
    // The screen's area minus what the platform reserves, such as panels.
    const QRect room = m_window->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(window->frameGeometry()))
        << "window " << window->frameGeometry().width() << "x" << window->frameGeometry().height() << "+"
        << window->frameGeometry().x() << "+" << window->frameGeometry().y() << " on a screen of " << room.width()
        << "x" << room.height();
}

// Instantiates the TEST_P tests above so gtest runs them.
QUELVO_DATABASE_SUITE(OperatorJourney);

} // namespace
