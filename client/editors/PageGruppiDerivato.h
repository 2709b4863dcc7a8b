#pragma once
// "Gruppi di chiamata" of the extension sheet: the call groups 1 to 7 the extension
// belongs to, with a box that takes or drops all of them. CPAgeGruppiDerivato
// (capital A) is the page's established name, its layout's too: keep it.
#include "client/editors/EditorPage.h"

#include <array>
#include <memory>

namespace Ui {
class CPAgeGruppiDerivato;
}

namespace net {

class CPAgeGruppiDerivato : public CEditorPage
{
public:
    enum : int { IDC_GROUP_FIRST = 1364, IDC_ALL = 1459 };
    static constexpr int kGroups = 7;

    explicit CPAgeGruppiDerivato(QWidget *parent = nullptr);
    ~CPAgeGruppiDerivato() override;

    // Exactly seven "1"/"0", group 1 first; another length is refused.
    void SetGroups(const QString &value);
    QString GetGroups() const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    void groupClicked();
    static int allState(const std::array<int, kGroups> &states);
    void allClicked();

    std::unique_ptr<Ui::CPAgeGruppiDerivato> m_ui;
    std::array<int, kGroups> m_groups{};
};

} // namespace net
