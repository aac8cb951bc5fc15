#pragma once

#include <QString>

// TASKMODE of TASK and TASKLOG: what triggers a task.
enum TaskMode : int {
    tmNotSet = 0,
    tmInterval = 1,         // runs again and again on its timer
    tmScheduled = 2,        // runs once on its timer, then is switched off
    tmEvent = 3,            // runs over newly received messages
    tmEventExecuteOnce = 4, // runs over newly received messages, exactly like 3
};

// Timer tasks run on interval-task threads; event tasks on the event-task thread.
inline bool IsTimerTaskMode(int mode)
{
    return mode == tmInterval || mode == tmScheduled;
}

inline bool IsEventTaskMode(int mode)
{
    return mode == tmEvent || mode == tmEventExecuteOnce;
}

// The task log's text of a mode; empty for a code without one.
QString TaskModeText(int mode);

// FILTERTYPE of TASKSENDERFILTER and TASKDEVICEFILTER.
enum FilterType : int {
    ftWhiteList = 0,
    ftBlackList = 1,
};

// KEYWORDFILTERTYPE of TASK: how the keyword filter of an event task
// matches a received text.
enum KeywordFilterType : int {
    kfNone = 0,                   // no keyword filter
    kfExactPhrase = 1,            // case ignored
    kfMatchAny = 2,               // case ignored
    kfMatchAll = 3,               // case ignored
    kfExactPhraseCase = 4,
    kfMatchAnyCase = 5,
    kfMatchAllCase = 6,
    kfMatchNone = 7,              // case ignored
    kfMatchNoneCase = 8,
    kfBeginWith = 9,              // case ignored
    kfBeginWithCase = 10,
};

// SMSMESSAGETYPE of TASK: where the text of a task's message comes from.
enum TaskMessageType : int {
    mtPlainText = 0,     // the fixed text
    mtSQLField = 1,      // one column of the first row of the task's query
    mtReceivedText = 2,  // the received message's own text (replies only)
};

// SMSDEVICEREPLYMODE of TASK: which device sends a reply.
enum TaskDeviceReplyMode : int {
    drmReceivingDevice = 0,
    drmTaskDevice = 1,
};
