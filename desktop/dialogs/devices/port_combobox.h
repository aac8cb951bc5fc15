#pragma once

#include <QComboBox>

// A port box whose list is the port and modem picker: opening the list asks
// for the picker instead of showing the box's own items. The text stays
// free to type in (a pseudo-terminal or a port the system does not list).
class TVPortComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TVPortComboBox(QWidget *parent = nullptr);

    void showPopup() override;

signals:
    void PopupRequested();
};
