#pragma once
// "Generale" of the extension sheet: the extension's name and secondary password,
// its supplementary parameters (immediate seizure, release time, R-key, warning
// tone, intrusion, day and night ringing, telephone type) and its alarm clock.
#include "client/editors/EditorPage.h"

#include <QTime>
#include <memory>

namespace Ui {
class CPageImpostazioniDerivato;
}

namespace net {

class CPageImpostazioniDerivato : public CEditorPage
{
public:
    enum : int {
        IDC_NUMBER = 1311, IDC_NAME = 1318, IDC_PASSWORD = 1314, IDC_IMMEDIATE = 1316, IDC_RELEASE = 1323,
        IDC_R_KEY = 1324, IDC_WARNING_TONE = 1319, IDC_INTRUSION = 1320, IDC_RING_DAY = 1321, IDC_RING_NIGHT = 1322,
        IDC_PHONE_TYPE = 1328, IDC_ALARM = 1449, IDC_ALARM_TIME = 1049,
    };

    explicit CPageImpostazioniDerivato(QWidget *parent = nullptr);
    ~CPageImpostazioniDerivato() override;

    // Values the session does not hold come masked (NotKnown.h) and show as not known;
    // a field the user did not set comes back as a mark.
    // Eight digits (positions 1 to 8 of "Parametri Supplementari").
    void SetSupplementary(const QString &value);
    QString GetSupplementary() const;
    // passwordLevel: the setting's level; a login that may not change it never has
    // the password in its window.
    void SetPassword(const QString &value, int passwordLevel);
    QString GetPassword() const { return m_password; }
    void SetNumber(const QString &number) { m_number = number; }
    void SetName(const QString &value);
    QString GetName() const { return m_name; }
    // HHMM, or empty (or "9999") for no alarm.
    void SetAlarm(const QString &value);
    QString GetAlarm() const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    bool passwordShown() const { return MayEdit(m_passwordLevel); }
    std::unique_ptr<Ui::CPageImpostazioniDerivato> m_ui;
    QString m_password;
    int m_passwordLevel = 1;
    QString m_number;
    QString m_name;
    // A box: 0, 1, or NotKnown::kFlag; a list: its index, or NotKnown::kNoChoice.
    int m_immediate = 0;
    int m_warningTone = 0;
    int m_intrusion = 0;
    int m_ringDay = 0;
    int m_ringNight = 0;
    quint8 m_phoneType = 0;
    quint8 m_rKey = 0;
    quint8 m_release = 0;
    int m_alarm = 0;
    QTime m_alarmTime = QTime(0, 0);
};

} // namespace net
