#pragma once
// What the transfer dialogs share as hosts of their CTransferSession: the server
// link, the dialog's timers, its progress bar, a renewed login, and the reading of
// the link's notices while a transfer runs.
#include "client/shell/TransferSession.h"

#include <QtGlobal>

class CGradientProgressCtrl;

namespace platform {
class Dialog;
}

namespace net {

class CTransferDialogHost : public ITransferHost
{
protected:
    explicit CTransferDialogHost(platform::Dialog &dialog);

    void SetProgressBar(CGradientProgressCtrl *bar) { m_bar = bar; }
    // A closed server ends the dialog, a line notice leaves the queue and a text goes
    // to the session. True when a busy server, or a line lost in the middle of a send,
    // stopped a running transfer: the dialog then says what was lost.
    bool TakeLinkNotice(int message, qintptr wparam);
    // While a transfer runs: what a close request's "Sì" leaves (the exchange with part
    // of a send, the program with part of a receive: the dialogs' WhatACloseCuts);
    // empty otherwise.
    QString CutNote() const;

    void SendText(const QString &text, int type) override;
    void ClearReplies() override;
    void SetTimer(int id, int ms) override;
    void KillTimer(int id) override;
    void SetProgressPos(int pos) override;
    void StepProgress() override;
    bool RenewLogin() override;
    void LoginDeclined() override;

    CTransferSession m_session;

private:
    platform::Dialog &m_dialog;
    CGradientProgressCtrl *m_bar = nullptr;
};

} // namespace net
