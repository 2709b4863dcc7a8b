#pragma once
// "Disa" of the line sheet: the two messages played by day, by night, at the weekend
// and in the jolly period, whether the jolly period is on, and the rings before the
// DISA answers.
#include "client/editors/EditorPage.h"
#include "client/editors/NotKnown.h"

#include <memory>

namespace Ui {
class CPageDISA;
}

namespace net {

class CPageDISA : public CEditorPage
{
public:
    enum : int {
        IDC_DAY1 = 1280, IDC_DAY2 = 1281, IDC_NIGHT1 = 1282, IDC_NIGHT2 = 1285, IDC_WEEKEND1 = 1283,
        IDC_WEEKEND2 = 1286, IDC_JOLLY1 = 1284, IDC_JOLLY2 = 1287, IDC_JOLLY = 1288, IDC_RINGS = 1440,
        IDC_WARNING = 1942,
    };
    enum Period : int { Day, Night, Weekend, Jolly, kPeriods };

    explicit CPageDISA(QWidget *parent = nullptr);
    ~CPageDISA() override;

    // Values the session does not hold come masked (NotKnown.h) and show as not known.
    // One or two digits 0 to 4 (first message, second message); another length is
    // refused, another character leaves its message as it was.
    void SetMessages(int period, const QString &value);
    QString GetMessages(int period) const;
    void SetJolly(const QString &value) { m_jolly = NotKnown::Flag(value); }
    QString GetJolly() const { return NotKnown::FlagText(m_jolly); }
    // Rings 1 to 5.
    void SetRings(const QString &value);
    QString GetRings() const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    void applyJolly();
    static int listId(int period, int message);

    std::unique_ptr<Ui::CPageDISA> m_ui;
    quint8 m_messages[kPeriods][2] = {{255, 255}, {255, 255}, {255, 255}, {255, 255}};
    bool m_messagesNotKnown[kPeriods] = {};
    int m_jolly = 0;
    quint8 m_ringsIndex = 255;
    QString m_ringsGiven;
};

} // namespace net
