#pragma once
// "Black list linea" of the line sheet: ten numbers the line refuses.
#include "client/editors/EditorPage.h"

#include <array>
#include <memory>

namespace Ui {
class CPageBlackListLine;
}

namespace net {

class CPageBlackListLine : public CEditorPage
{
public:
    enum : int { IDC_FIRST = 1812 };
    static constexpr int kNumbers = 10;

    explicit CPageBlackListLine(QWidget *parent = nullptr);
    ~CPageBlackListLine() override;

    // Position 0 to 9, in PABX form (shown in display form).
    void SetNumber(int position, const QString &value);
    QString GetNumber(int position) const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPageBlackListLine> m_ui;
    std::array<QString, kNumbers> m_numbers; // display form
};

} // namespace net
