#pragma once
// "Routing Lirna Cell" of the line sheet: whether the line's calls go to the Lirna
// Cell interface, the two fall-backs between it and the line, and the two prefixes.
#include "client/editors/EditorPage.h"

#include <memory>

namespace Ui {
class CPageRoutingAutomatico;
}

namespace net {

class CPageRoutingAutomatico : public CEditorPage
{
public:
    enum : int {
        IDC_ACTIVE = 1560, IDC_TO_LINE = 1562, IDC_TO_CELL = 1561, IDC_PREFIX1 = 1222, IDC_PREFIX2 = 1223,
    };

    explicit CPageRoutingAutomatico(QWidget *parent = nullptr);
    ~CPageRoutingAutomatico() override;

    // Values the session does not hold come masked (NotKnown.h) and show as not known.
    // Three digits: active, back to the line when the Lirna Cell is busy, to the
    // Lirna Cell when the line is busy. Missing digits count as 0, any other as 1.
    void SetRouting(const QString &value);
    QString GetRouting() const;
    void SetPrefix1(const QString &value);
    QString GetPrefix1() const { return m_prefix1; }
    void SetPrefix2(const QString &value);
    QString GetPrefix2() const { return m_prefix2; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPageRoutingAutomatico> m_ui;
    int m_routing[3] = {0, 0, 0};
    QString m_prefix1;
    QString m_prefix2;
};

} // namespace net
