#pragma once

#include "desktop/main/window_interfaces.h"

#include <QDialog>

class QLabel;

// The small window with the product's name and version. The main window
// keeps one and shows it again and again; each showing takes the labels
// anew from the settings it is given.
class TFormAbout : public QDialog, public TVAboutWindow {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *owner);

    // Window-modal over the owner, without a nested event loop: the caller
    // goes on at once and the window closes itself on OK.
    void ShowAbout(const TVProgramSettings_Vantrel20 &settings) override;

    // The settings of the last showing; null before the first.
    const TVProgramSettings_Vantrel20 *GetSettings() const { return m_settings; }

private:
    const TVProgramSettings_Vantrel20 *m_settings = nullptr;
    QLabel *m_productName;
    QLabel *m_productVersion;
};
