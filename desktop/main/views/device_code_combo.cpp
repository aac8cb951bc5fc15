/*
 * Keeps the device-code combo's items current: showPopup signals first so a listener can call
 * SetCodes, which refills the items but keeps the text.
 */
#include "desktop/main/views/device_code_combo.h"

TVDeviceCodeCombo::TVDeviceCodeCombo(const QString &objectName, QWidget *parent) : QComboBox(parent)
{
    setObjectName(objectName);
    setMinimumContentsLength(12);
}

void TVDeviceCodeCombo::SetCodes(const QStringList &codes)
{
    const QString text = currentText();
    // Blocked for the whole refill, so clearing, adding and reselecting emit no index or text
    // changes to listeners.
    const QSignalBlocker quiet(this);
    clear();
    addItems(codes);
    const int index = findText(text);
    if (index >= 0)
        setCurrentIndex(index);
    else if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(-1);
}

void TVDeviceCodeCombo::showPopup()
{
    emit PopupAboutToShow();
    QComboBox::showPopup();
}
