#pragma once
// What a transfer that moves items one command at a time keeps about the
// exchange's answers: the item whose command is out and the key its answers begin
// with, how many answers are still due for commands sent before it (a re-send
// answered twice), where a renewed login goes on, and which items were already
// silent once or lost their login. Refusals carry no code: while earlier answers are due, a
// refusal may be theirs.
#include <QHash>
#include <QSet>
#include <QString>

class CProgParam;

namespace net {

class CItemAnswers
{
public:
    void Reset();

    // The command of the item at index goes out for the first time.
    void Start(int index, const CProgParam *item);
    void Sent() { ++m_sends; }
    int Current() const { return m_current; }
    bool HasCurrent() const { return m_current >= 0; }
    // The text begins with the current item's key.
    bool IsOwn(const QString &text) const { return m_current >= 0 && text.startsWith(m_key); }

    // An answer arrived while the item is current; Disown when it was not its own.
    void Answered() { ++m_answers; }
    void Disown() { --m_answers; }
    bool LateDue() const { return m_late > 0; }
    // Counts one late answer as arrived; false when none was due.
    bool TakeLate();
    // A command (the login) is sent again before its answer came: that answer is due.
    void SentAgain() { ++m_late; }
    // The current item is left: its unanswered sends may still be answered.
    void Leave();
    // Nothing sent earlier is still due (an accepted login; the current item's own
    // answer: the exchange answers in order).
    void ForgetLate() { m_late = 0; }
    // No item is current any more, without counting its sends as due.
    void Forget() { m_current = -1; }

    void ResumeAt(int index) { m_resumeAt = index; }
    int ResumeIndex() const { return m_resumeAt; }
    // Where an accepted login goes on (-1: from the first item); forgets it.
    int TakeResume();

    // True the second time an item is silent through its attempts.
    bool SilentAgain(const CProgParam *item);
    // How often the exchange dropped the login on this item.
    int &LoginDrops(const CProgParam *item) { return m_loginDrops[item]; }

private:
    int m_current = -1;
    QString m_key;
    int m_sends = 0;
    int m_answers = 0;
    int m_late = 0;
    int m_resumeAt = -1;
    QSet<const CProgParam *> m_silentOnce;
    QHash<const CProgParam *, int> m_loginDrops;
};

} // namespace net
