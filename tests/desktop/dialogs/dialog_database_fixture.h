#pragma once

// A dialog journey on a fresh gateway database (SQLite, and PostgreSQL when
// the test command started one): the dialogs get a context whose connection
// is the test's own, as the main window hands them its connection.

#include "core/settings/programsettings.h"
#include "desktop/main/coreprop.h"
#include "store/db_fixture.h"

#include "desktop/widget_test.h"

#include <QAbstractButton>
#include <QTest>

class DialogDatabaseTest : public WidgetTestOf<DatabaseTest> {
protected:
    void SetUp() override
    {
        WidgetTestOf<DatabaseTest>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_context.SetConnection(&Connection());
        m_context.SetSettings(&m_settings);
    }

    void AddDevice(const QString &code, const QString &port, const QString &rowId, int baud = 13)
    {
        AddDeviceRow({.code = code, .port = port, .baudRate = baud, .rowId = rowId, .controlRts = 2, .outCtsFlow = 1});
    }

    // A control of the window by its object name; fails the test when absent.
    template <class Control>
    static Control *Find(QWidget &window, const char *name)
    {
        Control *control = window.findChild<Control *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << "no control " << name;
        return control;
    }

    static void Click(QWidget &window, const char *name)
    {
        if (auto *button = Find<QAbstractButton>(window, name))
            QTest::mouseClick(button, Qt::LeftButton);
    }

    TVCoreProp m_context;
    TVProgramSettings_Vantrel20 m_settings;
};
