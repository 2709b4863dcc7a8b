#pragma once
// Two small pages over general parameters: "Stampante/Log" of the general sheet
// (continuous printing and buffer-full warning, parameter 29; last three digits,
// parameter 126) and "Campo lampade" of the application settings (how the lamp-field
// monitors show the caller, parameter 124). Neither touches the model: their
// launchers hand the values in and take them back after OK.
#include "client/editors/NotKnown.h"
#include "platform/ui/PropertySheet.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace Ui {
class CSetupLogStampa;
class CSetupCampPage;
}

namespace net {

class CSetupLogStampa : public platform::PropertyPage
{
public:
    enum : int { IDC_CONTINUOUS = 1561, IDC_BUFFER_WARNING = 1560, IDC_LAST_DIGITS = 1005, IDC_PRINTER_ICON = 140 };
    explicit CSetupLogStampa(QWidget *parent = nullptr);
    ~CSetupLogStampa() override;

    // A value the session does not hold comes masked (NotKnown.h): its boxes show their
    // third state, and the mode, two switches in one value, goes back whole or masked
    // (a mark beside a switch the user set).
    void SetLogMode(const QString &text);
    QString GetLogMode() const;
    void SetPrintLastDigits(const QString &text) { m_lastDigits = NotKnown::Flag(text); }
    QString GetPrintLastDigits() const { return NotKnown::FlagText(m_lastDigits); }
    void SetExtensionList(const QStringList *numbers) { m_extensions = numbers ? *numbers : QStringList(); }

    bool OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;
    void OnHelp() override;

private:
    void takeBoxes();

    std::unique_ptr<Ui::CSetupLogStampa> m_ui;
    int m_mode = 0;
    int m_continuous = 0; // the mode's switches while the page is open: 1, 0, NotKnown::kFlag
    int m_bufferWarning = 0;
    int m_lastDigits = 0;
    QStringList m_extensions;
};

class CSetupCampPage : public platform::PropertyPage
{
public:
    enum : int { IDC_CALLER = 1536, IDC_DURATION = 1538 };
    explicit CSetupCampPage(QWidget *parent = nullptr);
    ~CSetupCampPage() override;

    // Refuses (false, nothing changed) a text shorter than two characters. A value the
    // session does not hold comes masked (NotKnown.h): the list shows no choice, the box
    // its third state; set in part, the page is not left ("Conferma" refuses it).
    bool SetSettings(const QString &text);
    QString GetSettings() const;

    bool OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    void takeControls();

    std::unique_ptr<Ui::CSetupCampPage> m_ui;
    int m_mode = 0; // -1 not known
    int m_showDuration = 0;
    bool m_notKnown = false;
};

} // namespace net
