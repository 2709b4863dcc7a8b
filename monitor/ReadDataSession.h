#pragma once
// The reading of the monitor's parameters after connecting, without its window:
// the server is told a reception starts, the exchange is asked for access, then
// every parameter in turn, each given five seconds and three attempts, and the
// end is announced. The dialog that shows it is the host.
#include <QString>

class CParamCommand;
class CParamStore;

class IReadDataHost
{
public:
    virtual ~IReadDataHost() = default;
    virtual bool Send(const QString &text, int type) = 0;
    virtual void SetTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    virtual void SetStatusText(const QString &text) = 0;
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgressPos(int pos) = 0;
    virtual void StepProgress() = 0;
    // A warning box titled "Messaggio per l'utente" (the text is translated already).
    virtual void Warn(const QString &text) = 0;
    // The reading is over: the dialog closes with this result.
    virtual void Finish(int result) = 0;
    // The server went away: the whole program closes.
    virtual void CloseProgram() = 0;
};

class CReadDataSession
{
public:
    enum Phase { PhaseIdle = 0, PhasePassword = 1, PhaseParameters = 2 };
    static constexpr int kTimer = 1;
    static constexpr int kTimeoutMs = 5000;
    static constexpr int kProgressBase = 500;
    static constexpr int kResends = 2;

    CReadDataSession(CParamStore &store, IReadDataHost &host);

    // The exchange's main password the user gave (empty: none). Kept only for the
    // login command and never shown.
    void SetPassword(const QString &password) { m_password = password; }
    // Announces the reception and asks for access.
    void Start();
    // A text taken from the reply queue, with the type it came as.
    void OnReply(int type, const QString &text);
    void OnTimer(int id);
    void OnServerClosed();

    Phase GetPhase() const { return m_phase; }
    bool IsLoggedIn() const { return m_loggedIn; }
    // The exchange refused the password: the reading ended without a login.
    bool IsRefused() const { return m_refused; }
    int GetResendCount() const { return m_resends; }
    int GetNextIndex() const { return m_index; }
    QString GetRequest() const { return m_request; }
    int GetRequestType() const { return m_requestType; }

private:
    void sendPassword();
    // False when no command is left.
    bool sendNextRequest(bool restart);
    void sendRequest();
    void answered();
    void finish();
    void refused();

    CParamStore &m_store;
    IReadDataHost &m_host;
    QString m_password;
    QString m_request;
    QString m_requestKey;
    int m_requestType = 1;
    Phase m_phase = PhaseIdle;
    int m_resends = 0;
    int m_index = 0;
    bool m_loggedIn = false;
    bool m_answered = false;
    bool m_refused = false;
};
