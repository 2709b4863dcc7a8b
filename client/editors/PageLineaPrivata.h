#pragma once
// "Linea privata", the second page of the features sheet: call transfer and the
// voice-mail notice, each a number with its note and the line it goes out on, and
// the rings before a transfer.
#include "client/editors/DeviceChoiceList.h"
#include "client/editors/EditorPage.h"

#include <memory>

namespace Ui {
class CPageLineaPrivata;
}

namespace net {

class CPageLineaPrivata : public CEditorPage
{
public:
    enum : int {
        IDC_WARNING = 1430, IDC_TRANSFER_NUMBER = 1171, IDC_TRANSFER_NOTE = 1172, IDC_TRANSFER_LINE = 1184,
        IDC_RINGS = 1948, IDC_NOTICE_NUMBER = 1177, IDC_NOTICE_NOTE = 1182, IDC_NOTICE_LINE = 1180,
    };

    explicit CPageLineaPrivata(QWidget *parent = nullptr);
    ~CPageLineaPrivata() override;

    // Numbers in PABX form (shown in display form).
    void SetTransferNumber(const QString &value);
    QString GetTransferNumber() const;
    void SetNoticeNumber(const QString &value);
    QString GetNoticeNumber() const;
    void SetTransferNote(const QString &value);
    QString GetTransferNote() const { return m_transferNote; }
    void SetNoticeNote(const QString &value);
    QString GetNoticeNote() const { return m_noticeNote; }
    // Where the service goes out: empty none, "0" first free private line, "1" to "3".
    void SetTransferLine(const QString &value) { m_transferLine = value; }
    QString GetTransferLine() const { return m_transferLine; }
    void SetNoticeLine(const QString &value) { m_noticeLine = value; }
    QString GetNoticeLine() const { return m_noticeLine; }
    // Rings 0 to 9 (the list index).
    void SetRings(const QString &value);
    QString GetRings() const { return QString::number(m_rings); }

    const CDeviceChoiceList &TransferLines() const { return m_transferLines; }
    const CDeviceChoiceList &NoticeLines() const { return m_noticeLines; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    void OnOK() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateLines();
    static bool voiceMailSet();

    std::unique_ptr<Ui::CPageLineaPrivata> m_ui;
    QString m_transferNumber; // display form
    QString m_noticeNumber;
    QString m_transferNote;
    QString m_noticeNote;
    QString m_transferLine;
    QString m_noticeLine;
    quint8 m_rings = 0;
    CDeviceChoiceList m_transferLines;
    CDeviceChoiceList m_noticeLines;
    bool m_linesFilled = false;
};

} // namespace net
