#pragma once
// "Prestazioni" of the extension sheet: do-not-disturb (the switch and what it
// holds back), the three internal diversions and the external diversion with its
// note and the line it goes out on.
#include "client/editors/DeviceChoiceList.h"
#include "client/editors/EditorPage.h"
#include "client/editors/NotKnown.h"

#include <QStringList>
#include <array>
#include <memory>

namespace Ui {
class CPagePrestazioniDerivato;
}

namespace net {

class CPagePrestazioniDerivato : public CEditorPage
{
public:
    enum : int {
        IDC_DND = 1332, IDC_DND_INTERNAL = 1331, IDC_EXTERNAL_NUMBER = 1350, IDC_EXTERNAL_NOTE = 1357,
        IDC_EXTERNAL_LINE = 1355, IDC_IMMEDIATE = 1468, IDC_TIMED = 1469, IDC_BUSY = 1470,
    };
    enum Diversion : int { Immediate, Timed, Busy, kDiversions };
    // The seven do-not-disturb boxes, in the order of the setting's positions.
    static const int kDndIds[7];

    explicit CPagePrestazioniDerivato(QWidget *parent = nullptr);
    ~CPagePrestazioniDerivato() override;

    // The extension's own number (display form) and the extensions' numbers (borrowed).
    void SetOwnNumber(const QString &number) { m_ownNumber = number; }
    void SetExtensionList(const QStringList *numbers) { m_extensions = numbers; }
    // Values the session does not hold come masked (NotKnown.h) and show as not known.
    // A target as the record holds it ("0" and a numbering-plan index, or a number);
    // the extension's own number counts as none. Given back as a number, PABX form.
    void SetDiversion(int which, const QString &value);
    QString GetDiversion(int which) const;
    void SetExternalNumber(const QString &value);
    QString GetExternalNumber() const;
    void SetExternalNote(const QString &value);
    QString GetExternalNote() const { return m_note; }
    // Empty (none), "0" (first free private line), "1" to "3".
    void SetExternalLine(const QString &value) { m_line = value; }
    QString GetExternalLine() const { return m_line; }
    // Seven "1"/"0"; a shorter text sets the positions it has.
    void SetDndSetting(const QString &value);
    QString GetDndSetting() const;
    // "1" or "0".
    void SetDndActive(const QString &value) { m_dnd = NotKnown::Flag(value); }
    QString GetDndActive() const { return NotKnown::FlagText(m_dnd); }

    const CDeviceChoiceList &Lines() const { return m_lines; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    void OnOK() override;

private:
    static int listId(int which);

    std::unique_ptr<Ui::CPagePrestazioniDerivato> m_ui;
    QString m_ownNumber;
    const QStringList *m_extensions = nullptr;
    std::array<QString, kDiversions> m_diversions; // display form, empty for none
    QString m_externalNumber;                     // display form
    QString m_note;
    QString m_line;
    std::array<int, 7> m_dndSetting{};
    int m_dnd = 0;
    CDeviceChoiceList m_lines;
};

} // namespace net
