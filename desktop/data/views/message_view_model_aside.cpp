// The model's reads on the counter's thread and connection: a copy of the
// model reads there from a snapshot of this one, and its snapshot comes
// back to be applied, unless the rows moved meanwhile.
#include "desktop/data/views/message_view_model.h"

#include "desktop/data/views/view_counter.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

bool TVMessageViewModel::StillAt(const Snapshot &from) const
{
    if (m_first != from.first || m_total != from.total || m_atHead != from.atHead || m_atTail != from.atEnd ||
        m_beforeWindow != from.beforeWindow || m_rows.size() != from.rows.size())
        return false;
    // Shared rows compare at once; rows read again alike are still alike.
    if (m_rows.constData() == from.rows.constData())
        return true;
    return std::equal(m_rows.cbegin(), m_rows.cend(), from.rows.cbegin(), [](const Row &a, const Row &b) {
        return a.hash == b.hash && a.cursor == b.cursor && a.values == b.values;
    });
}

void TVMessageViewModel::ReadAside(AsideKind kind, AsideWork work)
{
    Aside aside;
    aside.id = ++m_lastAside;
    aside.kind = kind;
    aside.from = GetSnapshot();
    m_aside = aside;
    // The copy reads on the counter's thread and is gone with it; only its
    // snapshot comes back.
    auto read = std::make_shared<std::optional<Snapshot>>();
    QPointer<TVMessageViewModel> self(this);
    m_counter->Read(
        [read, work = std::move(work), from = aside.from](const QSqlDatabase &db, TVDBError &error) {
            TVMessageViewModel copy;
            if (work(copy, db, from))
                *read = copy.GetSnapshot();
            else
                error = copy.GetLastError();
        },
        [self, aside, read](const TVDBError &error) {
            if (self)
                self->AsideRead(aside, *read, error);
        });
}

void TVMessageViewModel::AsideRead(const Aside &aside, const std::optional<Snapshot> &read, const TVDBError &error)
{
    // Opened, closed or read aside anew meanwhile: the answer is no longer
    // this view's.
    if (!m_aside || m_aside->id != aside.id)
        return;
    const QString connection = m_aside->connection;
    m_aside.reset();
    bool refresh = std::exchange(m_refreshWanted, false);
    const TVDBError failure =
        error.IsError() ? error : TVDBError::Make(TVDBErrorKind::Statement, QStringLiteral("the view could not be read"));
    if (!read)
        m_lastError = failure;
    switch (aside.kind) {
    case AsideKind::Open:
        if (read) {
            Open(QSqlDatabase::database(connection, false), *read);
            if (std::exchange(m_endWanted, false))
                RequestEnd();
        } else {
            Close();
            m_lastError = failure;
            emit OpenFailed();
        }
        break;
    case AsideKind::Refresh:
        // Rows read or moved meanwhile: the refresh starts again from them.
        if (read && StillAt(aside.from))
            Apply(*read);
        else if (read)
            refresh = true;
        break;
    case AsideKind::Move:
        if (read && StillAt(aside.from)) {
            // The window could come no nearer: nothing more to read there.
            if (StillAt(*read))
                m_target.reset();
            else
                TakePlaced(*read);
        } else if (!read) {
            m_target.reset();
        }
        break;
    }
    if (m_target)
        StepForAWhile();
    if (refresh && m_open) {
        if (m_aside)
            m_refreshWanted = true;
        else
            RefreshAside();
    }
    emit AsideAnswered();
}

bool TVMessageViewModel::RefreshAside()
{
    if (!m_open)
        return false;
    if (!m_counter || !m_source)
        return Refresh();
    if (m_aside) {
        // A view being opened anew is read afresh anyway.
        if (m_aside->kind != AsideKind::Open)
            m_refreshWanted = true;
        return true;
    }
    m_lastError = {};
    ReadAside(AsideKind::Refresh, [](TVMessageViewModel &copy, const QSqlDatabase &db, const Snapshot &from) {
        return copy.Open(db, from) && copy.Refresh();
    });
    return true;
}

bool TVMessageViewModel::OpenAside(const QSqlDatabase &db, const TVViewSource &source, Fetch fetch)
{
    if (!m_counter || !m_open)
        return Open(db, source, fetch);
    // Counts and steps asked for in the old order are of no use any more.
    ++m_generation;
    m_countPending = false;
    m_target.reset();
    m_refreshWanted = false;
    m_lastError = {};
    ReadAside(AsideKind::Open, [source, fetch](TVMessageViewModel &copy, const QSqlDatabase &db, const Snapshot &) {
        return copy.Open(db, source, fetch);
    });
    m_aside->connection = db.connectionName();
    return true;
}

bool TVMessageViewModel::MoveAside()
{
    if (m_aside)
        return false;
    // A page takes the database a while to find (a whole folder sorted
    // anew, rows far from either end walked to page by page): every page
    // the window needs is read on the counter's thread, the window taking
    // the rows read when they are all there.
    ReadAside(AsideKind::Move, [target = *m_target](TVMessageViewModel &copy, const QSqlDatabase &db, const Snapshot &from) {
        if (!copy.Open(db, from))
            return false;
        copy.m_target = target;
        while (copy.StepTowardsTarget()) {
        }
        return !copy.m_lastError.IsError();
    });
    return false;
}
