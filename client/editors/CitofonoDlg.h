#pragma once
// "Impostazioni interfaccia citofonica": the intercom follow-me (a door call sent
// over an external line to a number, with its bell, note and waiting message), the
// intercom call's duration and the four actuator and door-opener relays. How the
// relays are offered depends on the intercom interface the exchange reports.
// The launcher hands the dialog the values and takes them back after "Conferma".
#include "platform/widgets/BitmapComboBox.h"
#include "platform/ui/Dialog.h"

#include <QPixmap>
#include <QString>
#include <memory>

namespace Ui {
class CCitofonoDlg;
}

namespace net {

class CCitofonoDlg : public platform::Dialog
{
public:
    enum : int {
        IDC_FOLLOW_GROUP = 1089, IDC_LINE = 1090, IDC_BELL = 1092, IDC_NUMBER = 1095, IDC_NOTE = 1101,
        IDC_WAIT_MESSAGE = 1560, IDC_DURATION_GROUP = 1218, IDC_DURATION = 1100, IDC_RELAY_GROUP = 1219,
        IDC_ACTUATOR1 = 1803, IDC_ACTUATOR2 = 1799, IDC_ACTUATOR3 = 1800, IDC_ACTUATOR4 = 1802, IDC_HELP = 1453,
    };

    explicit CCitofonoDlg(QWidget *parent = nullptr);
    ~CCitofonoDlg() override;

    // Values the session does not hold come masked (NotKnown.h) and show as not known.
    // PABX form in and out, display form shown.
    void SetNumber(const QString &value);
    QString GetNumber() const;
    void SetNote(const QString &value);
    QString GetNote() const { return m_note; }
    // "" none, "0" first free line, "1"-"3" an external line; no choice when not known.
    void SetLine(const QString &value) { m_line = value; }
    QString GetLine() const { return m_line; }
    // 1 to 3; 0 shows no choice.
    void SetBell(quint8 bell) { m_bell = bell; }
    quint8 GetBell() const { return m_bell; }
    // Seconds 0 to 60; another value is refused (false) and leaves the duration empty.
    bool SetDuration(const QString &value);
    QString GetDuration() const { return m_duration; }
    // Selector 1 or 4.
    bool SetRelayMode(int selector, const QString &value);
    QString GetRelayMode(int selector) const;
    // Timers of actuators 2 to 4, index 0 to 2.
    bool SetTimer(int index, const QString &value);
    QString GetTimer(int index) const;
    // General parameter 16, "0" or "1"; another value is refused (false).
    bool SetWaitMessage(const QString &value);
    QString GetWaitMessage() const;

    // The values each "Linea" item stands for, in list order.
    const QStringList &LineValues() const { return m_lineValues; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    void OnOK() override;
    bool OnCommand(int id) override;

private:
    void fillLines();
    void fillRelays(int kind);
    void takeRelays(int kind);

    std::unique_ptr<Ui::CCitofonoDlg> m_ui;
    QString m_number;
    QString m_duration;
    QString m_note;
    QString m_line;
    quint8 m_bell = 1;
    QString m_timers[3];
    QString m_relayMode1;
    QString m_relayMode4;
    QString m_waitMessage;
    QPixmap m_linePresent, m_lineAbsent, m_noLine, m_firstFree;
    QStringList m_lineValues;
};

} // namespace net
