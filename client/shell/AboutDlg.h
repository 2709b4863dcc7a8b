#pragma once
// The About box of Veldmark2Net: the program's name and version, and, while the
// client is logged in, the exchange's firmware version and creation date asked of
// the exchange one query at a time (login command, "*910#", "*920#", "*EXIT#"). The
// answers are shown, never written into the configuration: the exchange connected now
// need not be the one the configuration came from, whose date names it.
#include "platform/ui/Dialog.h"

#include <QStringList>
#include <memory>

namespace Ui {
class CAboutDlg;
}

namespace net {

class CAboutDlg : public platform::Dialog
{
public:
    enum : int {
        IDD = 100, IDC_PRODUCT = 1138, IDC_VERSION = 1147, IDC_PABX = 1144, IDC_FIRMWARE = 1143,
        IDC_DATE_LABEL = 1145, IDC_DATE = 1146, IDC_MAKER_LABEL = 1141, IDC_DEVELOPER_LABEL = 1142,
        IDC_MAKER = 1139, IDC_DEVELOPER = 1140,
    };
    static constexpr int kTimer = 1;
    static constexpr int kTimeoutMs = 5000;

    explicit CAboutDlg(QWidget *parent = nullptr);
    ~CAboutDlg() override;

    bool OnInitDialog() override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    QString CurrentQuery() const { return m_query; }
    int Attempts() const { return m_attempts; }

private:
    void showModelValues();
    void onReply(const QString &text);
    void sendNext();
    void send();
    QString versionText(const QString &value) const;

    std::unique_ptr<Ui::CAboutDlg> m_ui;
    QString m_query;
    int m_next = 0;
    QStringList m_queries;
    int m_attempts = 0;
};

} // namespace net
