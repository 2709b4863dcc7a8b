#pragma once
// "Numerazione Gruppi/Linee", the fifth page of the general sheet: the numbers of
// the general call and of the seven call groups with their members, the groups'
// names, the external-line seizure code, the flash duration on external lines and
// the numbers that seize the first free line and the first free private line.
#include "client/editors/EditorPage.h"

#include <array>
#include <memory>

namespace Ui {
class CPageNumeriGruppi;
}
class CGeneralParam;

namespace net {

class CPageNumeriGruppi : public CEditorPage
{
public:
    static constexpr int kGroups = 7;
    enum : int {
        IDC_GENERAL_CALL = 1066, IDC_SEIZURE = 1801, IDC_FIRST_LINE = 1306, IDC_PRIVATE_LINE = 1307,
        IDC_FLASH = 1807,
    };
    // Per group 1 to 7: number static, member list, name edit.
    static constexpr std::array<int, kGroups> kNumberIds = {1068, 1071, 1073, 1075, 1077, 1079, 1081};
    static constexpr std::array<int, kGroups> kMemberIds = {1444, 1445, 1446, 1447, 1449, 1450, 1451};
    static constexpr std::array<int, kGroups> kNameIds = {1463, 1465, 1467, 1469, 1464, 1466, 1468};

    explicit CPageNumeriGruppi(QWidget *parent = nullptr);
    ~CPageNumeriGruppi() override;

    // Position 0 the general call, 1 to 7 the groups; a number in PABX form. False
    // for another position.
    bool SetPncNumber(const QString &number, int position);
    void SetPrivateLineNumber(const QString &number);
    // Values the session does not hold come masked (NotKnown.h) and show as not known.
    void SetSeizureCode(const QString &value) { m_seizure = value; }
    QString GetSeizureCode() const { return m_seizure; }
    // 1 to 4: 100, 270, 600, 900 ms.
    void SetFlashDuration(const QString &value);
    QString GetFlashDuration() const { return QString::number(m_flash); }
    // Position 0 to 6 for groups 1 to 7.
    void SetGroupName(const QString &value, int position);
    QString GetGroupName(int position) const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    bool OnCommand(int id) override;

private:
    void fillMembers();

    std::unique_ptr<Ui::CPageNumeriGruppi> m_ui;
    std::array<QString, kGroups + 1> m_numbers; // display form
    QString m_privateLine;
    std::array<QString, kGroups> m_names;
    QString m_seizure = QStringLiteral("0");
    int m_shownSeizure = -1;
    quint8 m_flash = 1;
    std::array<bool, kGroups> m_hasMembers{};
};

} // namespace net
