#include "AnswerOutbox.h"

#include "core/SqlAccess.h"

#include <QLoggingCategory>

#include <optional>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcOutbox, "quorinth.journal")
}

AnswerOutbox::AnswerOutbox(AnswerJournal *journal, std::function<QSqlDatabase()> db,
                           std::function<QString()> location)
    : m_journal(journal), m_db(std::move(db)), m_location(std::move(location))
{
}

bool AnswerOutbox::Keep(JournalEntry *entry, const QByteArray &key, QString *error)
{
    entry->location = m_location();
    entry->Sign(key);
    return m_journal->Append(entry, error);
}

int AnswerOutbox::pending() const
{
    return m_journal->PendingCount(m_location());
}

JournalSending::Outcome AnswerOutbox::send(const JournalSending::Live &live)
{
    // Offline, one quick try: the ticks keep their own pauses, and the program must not stand
    // still for the whole reconnect wait at each of them.
    std::optional<Sql::NoReconnectWait> quick;
    if (m_offline)
        quick.emplace();
    const JournalSending::Outcome out = JournalSending::SendPending(m_db(), *m_journal, m_location(), live);
    if (out.offline) {
        if (!m_offline)
            qCWarning(lcOutbox).noquote() << "the database cannot be reached; answers are kept on this station:"
                                          << out.lastFailure;
        NoteUnreachable();
    } else if (out.waiting == 0) {
        if (m_offline)
            qCInfo(lcOutbox) << "the database is back; every kept answer is sent";
        m_offline = false;
        m_pauseSeconds = FirstPauseSeconds;
    } else {
        // Waiting for another reason (the attempt's last session still holds it): try again
        // as calmly as when offline, without being offline.
        m_secondsToTry = m_pauseSeconds;
        m_pauseSeconds = qMin(m_pauseSeconds * 2, MaxPauseSeconds);
    }
    return out;
}

void AnswerOutbox::NoteUnreachable()
{
    m_offline = true;
    m_secondsToTry = m_pauseSeconds;
    m_pauseSeconds = qMin(m_pauseSeconds * 2, MaxPauseSeconds);
}

JournalSending::Outcome AnswerOutbox::SendNow(const JournalSending::Live &live)
{
    if (m_offline)
        return {};
    return send(live);
}

bool AnswerOutbox::Tick(JournalSending::Outcome *outcome)
{
    if (m_secondsToTry > 0 && --m_secondsToTry > 0)
        return false;
    if (!m_offline && pending() == 0)
        return false;
    const JournalSending::Outcome out = send({});
    if (outcome)
        *outcome = out;
    return true;
}
