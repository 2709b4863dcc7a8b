#pragma once
// "Timer", the fourth page of the general sheet: the parking timer, the two DISA
// diversion timers and the longest call between two external lines.
#include "client/editors/EditorPage.h"

#include <memory>

namespace Ui {
class CPageVarie;
}
class CGeneralParam;

namespace net {

class CPageVarie : public CEditorPage
{
public:
    enum : int {
        IDC_PARKING = 1035, IDC_DISA_TIMER1 = 1034, IDC_DISA_TIMER2 = 1040, IDC_LINE_CALL = 1804,
        IDC_PARKING_NOTE = 1038, IDC_DISA_NOTE = 1041,
    };
    static constexpr int kParkingMax = 300;

    explicit CPageVarie(QWidget *parent = nullptr);
    ~CPageVarie() override;

    // Seconds, as typed (at most 3 digits).
    // Values the session does not hold come masked (NotKnown.h) and show as not known.
    void SetParkingTimer(const QString &value);
    QString GetParkingTimer() const { return m_parking; }
    // Seconds 1 to 99: a value of more than two characters reads as 0; given back as "%02d".
    void SetDisaTimer1(const QString &value);
    QString GetDisaTimer1() const;
    void SetDisaTimer2(const QString &value);
    QString GetDisaTimer2() const;
    // Minutes 1 to 99.
    void SetLineCallTimer(const QString &value);
    QString GetLineCallTimer() const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkParkingTimer();

    std::unique_ptr<Ui::CPageVarie> m_ui;
    QString m_parking;
    int m_disa1 = 0;
    int m_disa2 = 0;
    int m_lineCall = 0;
};

} // namespace net
