#pragma once
// One class of service ("Classe 0" to "Classe 8"): which calls an extension of the
// class receives and makes (twelve switches) and which door bells it hears and
// answers (six switches).
#include "client/editors/EditorPage.h"
#include "client/editors/FlagText.h"

#include <array>
#include <memory>

namespace Ui {
class CPageClassiGenerali;
}

namespace net {

class CPageClassiGenerali : public CEditorPage
{
public:
    static constexpr int kTelephoneFlags = 12;
    static constexpr int kIntercomFlags = 6;
    enum : int { IDC_TELEPHONE_FIRST = 1088, IDC_INTERCOM_FIRST = 1100 };

    explicit CPageClassiGenerali(QWidget *parent = nullptr);
    ~CPageClassiGenerali() override;

    // Exactly 12 (telephone) or 6 (intercom) characters "1"/"0"; any other text is
    // refused and the switches stay as they were.
    void SetTelephoneClass(const QString &value) { FlagsFromText(value, m_telephone); }
    QString GetTelephoneClass() const;
    void SetIntercomClass(const QString &value) { FlagsFromText(value, m_intercom); }
    QString GetIntercomClass() const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPageClassiGenerali> m_ui;
    std::array<int, kTelephoneFlags> m_telephone{};
    std::array<int, kIntercomFlags> m_intercom{};
};

} // namespace net
