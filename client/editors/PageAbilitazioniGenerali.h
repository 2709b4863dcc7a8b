#pragma once
// "Abilitazioni", the first page of the general sheet: the main password, the own
// area and international prefixes, music on hold, the paging mode and whether the
// exchange answers as DISA or answering machine.
#include "client/editors/EditorPage.h"

#include <memory>

namespace Ui {
class CPageAbilitazioniGenerali;
}
class CGeneralParam;

namespace net {

class CPageAbilitazioniGenerali : public CEditorPage
{
public:
    enum : int {
        IDC_PASSWORD = 1228, IDC_OWN_PREFIX = 1037, IDC_INTERNATIONAL_PREFIX = 1038, IDC_MUSIC = 1012,
        IDC_PAGING = 1695, IDC_DISA_MODE = 1694, IDC_RESPONDER_NOTE = 1941, IDC_BOARD_WARNING = 1949,
    };

    explicit CPageAbilitazioniGenerali(QWidget *parent = nullptr);
    ~CPageAbilitazioniGenerali() override;

    // Values the session does not hold come masked (NotKnown.h) and show as not known.
    // Music on hold, DISA mode and paging mode: a value text that stands for a list index.
    void SetMusicOnHold(const QString &value);
    QString GetMusicOnHold() const;
    void SetDisaMode(const QString &value);
    QString GetDisaMode() const;
    void SetPagingMode(const QString &value);
    QString GetPagingMode() const;
    // The own area prefix in PABX form; shown and typed in display form.
    void SetOwnAreaPrefix(const QString &value);
    QString GetOwnAreaPrefix() const;
    // The international prefix in display form (the launcher converts it).
    void SetInternationalPrefix(const QString &value);
    QString GetInternationalPrefix() const { return m_internationalPrefix; }
    void SetMainPassword(const QString &value);
    QString GetMainPassword() const { return m_password; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPageAbilitazioniGenerali> m_ui;
    quint8 m_music = 0;
    quint8 m_disaMode = 0;
    quint8 m_pagingMode = 0;
    QString m_ownAreaPrefix; // display form
    QString m_internationalPrefix;
    QString m_password;
};

// A value text read as a list index: its leading decimal number, or 255 (no item)
// when that is not 0 to 255 or the value is not known.
quint8 ListIndexOf(const QString &value);

} // namespace net
