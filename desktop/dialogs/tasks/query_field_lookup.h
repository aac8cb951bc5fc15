#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <functional>

// The field names a task's message query yields, looked up on a connection
// of the lookup's own: the window's thread never waits for a slow server or
// a long query. The query itself goes through TVQueryColumns, so a lookup
// never changes data.
struct TVQueryFieldList {
    bool listed = false;
    QStringList fields;
    QString error;

    // Opens the database of the connection string, lists the query's
    // columns and closes it again, all on the calling thread. An empty
    // connection string lists nothing (listed stays false, no error).
    static TVQueryFieldList Look(const QString &connectionString, const QString &sql);
};

// A combo box that says when its list is about to drop down, so that the
// list can be filled then.
class TVDropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    void SetOnDropDown(std::function<void()> handler) { m_onDropDown = std::move(handler); }
    void showPopup() override
    {
        if (m_onDropDown)
            m_onDropDown();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_onDropDown;
};
