#pragma once
// "Assegnazione alle Classi di abilitazione" of the extension sheet: the extension's
// classes of service by day and by night (telephone and intercom), and the external
// lines it may seize, answers and picks up for an absent colleague.
#include "client/editors/EditorPage.h"

#include <array>
#include <memory>

namespace Ui {
class CPageClassiDerivato;
}

namespace net {

class CPageClassiDerivato : public CEditorPage
{
public:
    enum : int {
        IDC_TEL_DAY = 1242, IDC_TEL_NIGHT = 1243, IDC_IC_DAY = 1244, IDC_IC_NIGHT = 1245, IDC_OUT_FIRST = 1251,
        IDC_IN_FIRST = 1264, IDC_PICKUP_FIRST = 1277,
    };
    enum Lines : int { Outgoing, Incoming, Pickup, kLineSets };

    explicit CPageClassiDerivato(QWidget *parent = nullptr);
    ~CPageClassiDerivato() override;

    // Four digits 0 to 8: telephone day, night, intercom day, night.
    void SetClasses(const QString &value);
    QString GetClasses() const;
    // Three "1"/"0", lines 1 to 3.
    void SetLines(int set, const QString &value);
    QString GetLines(int set) const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPageClassiDerivato> m_ui;
    quint8 m_classes[4] = {0, 0, 0, 0};
    std::array<std::array<int, 3>, kLineSets> m_lines{};
};

} // namespace net
