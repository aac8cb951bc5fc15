#pragma once

// Numbers of the AT commands a device runs; 0 is no command.
enum ATCommandId : int {
    cmdNone = 0,
    cmdAT = 1,
    cmdEchoOn = 2,
    cmdPINQuery = 3,
    cmdPINEnter = 4,
    cmdPDUMode = 5,
    cmdListTest = 6,
    cmdPhonebookStorageTest = 7,
    cmdMessageStorageTest = 8,
    cmdIndicationTest = 9,
    cmdIndicationSet = 10,
    cmdModel = 11,
    cmdManufacturer = 12,
    cmdIMEI = 13,
    cmdIMSI = 14,
    cmdBattery = 15,
    cmdSignal = 16,
    cmdRegistration = 17,
    cmdOperator = 18,
    cmdSendLength = 19,
    cmdSendPDU = 20,
    cmdListUnread = 21,
    cmdListRead = 22,
    cmdMessageStorageSelect = 23,
    cmdPhonebookStorageSelect = 24,
    cmdCtrlZ = 25,
    cmdDelete = 26,
    cmdPhonebookRead = 27,
    cmdPhonebookReadTest = 28,
    cmdExtraInit = 29,
    cmdFunctionalityTest = 30,
    cmdFunctionalitySet = 31,
    cmdErrorCodesOn = 32,
    cmdCURCOff = 33,
    cmdServiceCentre = 34,
    cmdU2DIAGOff = 35,
};

// Where the reply of the running command stands. 3 is not used.
enum ATReplyStatus : int {
    rsNone = 0,      // no final result yet
    rsOK = 1,        // the success text arrived
    rsError = 2,     // the error text arrived, or a SIM lock word for the PIN query
    rsCMSError = 4,  // "+CMS ERROR: <n>"
    rsCMEError = 5,  // "+CME ERROR: <n>"
    rsPrompt = 6,    // "> " while no AT+CMGS= is running
};
