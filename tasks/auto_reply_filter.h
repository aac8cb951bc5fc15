#pragma once

#include "core/base.h"
#include "tasks/task_types.h"

#include <QString>

// The keyword filter of an event task: does a received text match the
// task's keywords, in one of eleven modes (KeywordFilterType 0 to 10)?
// Keywords are separated by ";" (except for an exact phrase, which is the
// whole field); an empty keyword is never found.
class TVAutoReplyFilter : public TVBase {
public:
    int GetFilterType() const { return m_filterType; }
    void SetFilterType(int type) { m_filterType = type; }
    const QString &GetKeywords() const { return m_keywords; }
    void SetKeywords(const QString &keywords) { m_keywords = keywords; }
    const QString &GetText() const { return m_text; }
    void SetText(const QString &text) { m_text = text; }

    // Whether the text passes. Modes 1, 2, 3, 7 and 9 ignore case; an
    // unknown mode passes nothing; the keyword modes pass nothing when
    // the field holds no keyword at all.
    bool Match() const;

private:
    int m_filterType = kfBeginWith;
    QString m_keywords;
    QString m_text;
};
