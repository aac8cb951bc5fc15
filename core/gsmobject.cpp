/*
 * Each new object is stamped with the local date and time of its construction.
 */
#include "core/gsmobject.h"

TVGSMObject::TVGSMObject() : m_timeStamp(QDateTime::currentDateTime()) {}
