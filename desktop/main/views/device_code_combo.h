#pragma once

#include <QComboBox>

// A combo box of device codes that asks for its items each time it drops
// down, so it offers the devices configured at that moment.
class TVDeviceCodeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TVDeviceCodeCombo(const QString &objectName, QWidget *parent = nullptr);

    // Replaces the items with codes; the typed or chosen text stays.
    void SetCodes(const QStringList &codes);
    void showPopup() override;

signals:
    void PopupAboutToShow();
};
