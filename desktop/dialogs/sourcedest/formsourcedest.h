#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QTabWidget;
class TVSDComponent;
class TVSDComponent_Destination;
class TVTabSheetSourceDest;

// The modal picker that moves rows from one or more source lists into a
// destination list (contacts into a group, contacts and groups into a
// task's recipients, devices into a task's device lists). The destination
// is an in-memory dataset the caller owns; the picker changes it directly
// and whatever it holds when the window closes is the result: there is no
// OK or Cancel. Which rows are duplicates and how a source row becomes a
// destination row is the destination dataset's business.
//
// Calling order: create it with the owner, set its caption, AddSource for
// each source side, SetDestination, ShowPicker, read the destination.
class TFormSourceDest : public QDialog {
    Q_OBJECT
public:
    explicit TFormSourceDest(QWidget *owner);
    ~TFormSourceDest() override;

    // The picker owns its source sides; one tab each, in the order added.
    void AddSource(std::unique_ptr<TVSDComponent> source);
    // The destination side stays the caller's; its dataset becomes the
    // rows of its offline dataset.
    void SetDestination(TVSDComponent_Destination *destination);
    // Builds the tabs and shows the window modally; returns once it closed.
    void ShowPicker();
    // Builds the tabs (ShowPicker's first steps).
    void BuildTabs();

    void ButtonAddSelectedClick();
    void ButtonAddAllClick();
    void ButtonRemoveSelectedClick();
    void ButtonRemoveAllClick();

    QTabWidget *GetSourcePages() const { return m_pageControlSource; }
    QTabWidget *GetDestinationPages() const { return m_pageControlDestination; }
    TVTabSheetSourceDest *GetSourceTab(int index) const;
    TVTabSheetSourceDest *GetDestinationTab() const { return m_destinationTab; }

    // Tests replace the modal loop of ShowPicker: the runner gets the
    // window, shown. An empty runner brings the real loop back.
    using ModalRunner = std::function<void(TFormSourceDest &)>;
    static void SetModalRunner(ModalRunner runner);

private:
    TVTabSheetSourceDest *ActiveSourceTab() const;

    QTabWidget *m_pageControlSource;
    QTabWidget *m_pageControlDestination;
    QPushButton *m_buttonAddSelected;
    QPushButton *m_buttonAddAll;
    QPushButton *m_buttonRemoveSelected;
    QPushButton *m_buttonRemoveAll;
    std::vector<std::unique_ptr<TVSDComponent>> m_sources;
    std::vector<TVTabSheetSourceDest *> m_sourceTabs;
    TVSDComponent_Destination *m_destination = nullptr;
    TVTabSheetSourceDest *m_destinationTab = nullptr;
    bool m_built = false;
};
