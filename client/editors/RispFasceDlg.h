#pragma once
// "Fasce orarie giorno/aperto": for each day of the week two time bands, each from
// an hour and minute to an hour and minute, typed into 56 two-cell digit strips.
// The grid is checked whenever a strip changes: faulty fields are marked (red for
// a wrong or clashing time, yellow for a missing one) and OK stays disabled until
// every day is valid.
#include "client/editors/RispDlg.h"

#include <array>
#include <memory>

namespace Ui {
class CRispFasceDlg;
}

namespace net {

class CTimeSlotStrip;

class CRispFasceDlg : public CRispDlg
{
public:
    enum : int { IDC_WARNING = 1944, IDC_NOTE = 1945, kDays = 7, kFields = 8 };
    // The strip of day d (0 Monday), field f (0-7: hour and minute of the band-1
    // start, band-1 end, band-2 start, band-2 end).
    static int StripId(int day, int field) { return (day == 0 ? 1845 : 1857 + 8 * (day - 1)) + field; }

    explicit CRispFasceDlg(QWidget *parent = nullptr);
    ~CRispFasceDlg() override;

    CTimeSlotStrip *Strip(int day, int field) const { return m_strips[size_t(day)][size_t(field)]; }
    // Checks every day, marks the fields, sets OK; true when all days are valid.
    bool ValidateGrid();

    bool OnInitDialog() override;
    void OnOK() override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;

private:
    bool validateDay(int day);
    QString dayText(int day) const;

    std::unique_ptr<Ui::CRispFasceDlg> m_ui;
    std::array<std::array<CTimeSlotStrip *, kFields>, kDays> m_strips{};
};

} // namespace net
