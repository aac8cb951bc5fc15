#include "core/mailbox/gsmobject.h"

TVGSMObject::TVGSMObject() : m_timeStamp(QDateTime::currentDateTime()) {}
