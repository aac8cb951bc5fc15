/*
 * Editable port box whose list request emits PopupRequested instead of showing its items.
 */
#include "desktop/dialogs/devices/port_combobox.h"

TVPortComboBox::TVPortComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::InsertAlphabetically);
}

void TVPortComboBox::showPopup() { emit PopupRequested(); }
