#pragma once
// "Interni Speciali", the second page of the general sheet: which extension is the
// operator station (and whether it is active), the voice mail, the fax or modem,
// the extension warned when the call log fills up or the exchange was off for two
// days, and the three extensions used as intercom inputs. Each role is edited as the
// number it points to; the launcher turns numbers into numbering-plan references.
#include "client/editors/EditorPage.h"
#include "client/editors/NotKnown.h"

#include <QStringList>
#include <array>
#include <memory>

namespace Ui {
class CPageDerivatiGenerali;
}

namespace net {

class CPageDerivatiGenerali : public CEditorPage
{
public:
    enum : int {
        IDC_OPERATOR = 1024, IDC_VOICE_MAIL = 1025, IDC_FAX = 1026, IDC_WARN = 1008, IDC_INTERCOM1 = 1027,
        IDC_INTERCOM2 = 1032, IDC_INTERCOM3 = 1034, IDC_OPERATOR_ACTIVE = 1517, IDC_OPERATOR_NONE = 1028,
        IDC_VOICE_MAIL_NONE = 1029, IDC_FAX_NONE = 1030, IDC_INTERCOM1_NONE = 1031, IDC_INTERCOM2_NONE = 1033,
        IDC_INTERCOM3_NONE = 1035,
    };
    // The roles, in the order of their lists.
    enum Role : int { Operator, VoiceMail, Fax, Warn, Intercom1, Intercom2, Intercom3, kRoles };

    explicit CPageDerivatiGenerali(QWidget *parent = nullptr);
    ~CPageDerivatiGenerali() override;

    // The model's lists, borrowed: extension numbers and call-group numbers (display form).
    void SetExtensionList(const QStringList *numbers) { m_extensions = numbers; }
    void SetGroupList(const QStringList *numbers) { m_groups = numbers; }

    // A role's number in display form, empty for none; given back in PABX form. Values
    // the session does not hold come masked (NotKnown.h): the list shows no choice.
    void SetOperator(const QString &number) { m_roles[Operator] = number; }
    QString GetOperator() const { return role(Operator); }
    void SetVoiceMail(const QString &number) { m_roles[VoiceMail] = number; }
    QString GetVoiceMail() const { return role(VoiceMail); }
    void SetFax(const QString &number) { m_roles[Fax] = number; }
    QString GetFax() const { return role(Fax); }
    void SetWarnExtension(const QString &number) { m_roles[Warn] = number; }
    QString GetWarnExtension() const { return role(Warn); }
    // Position 0 to 2.
    void SetIntercomExtension(const QString &number, int position);
    QString GetIntercomExtension(int position) const;
    // "1" active, anything else not.
    void SetOperatorActive(const QString &value) { m_operatorActive = NotKnown::Flag(value); }
    QString GetOperatorActive() const { return NotKnown::FlagText(m_operatorActive); }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    bool OnCommand(int id) override;

    static int ListId(Role role);

private:
    QString role(Role r) const;
    void operatorChanged();

    std::unique_ptr<Ui::CPageDerivatiGenerali> m_ui;
    const QStringList *m_extensions = nullptr;
    const QStringList *m_groups = nullptr;
    std::array<QString, kRoles> m_roles; // display form, empty for none
    int m_operatorActive = 0;
};

} // namespace net
