#include "core/base.h"

#include <QUuid>

TVBase::TVBase() : m_id(NewGuidText()) {}

void TVBase::SetID(const QString &id) { m_id = id; }

QString TVBase::NewID()
{
    m_id = NewGuidText();
    return m_id;
}

QString TVBase::NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
