/*
 * Two predicates that sort a QMetaType id into integer kinds (every signed and unsigned width, the
 * char types included) or floating kinds (Double, Float); any other id, Bool among them, gives
 * false to both.
 */
#pragma once

#include <QMetaType>

// Kinds of the values the database drivers hand over.

inline bool IsIntegerMetaType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

inline bool IsFloatMetaType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}
