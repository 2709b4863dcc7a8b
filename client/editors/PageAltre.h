#pragma once
// "Varie", the third page of the features sheet: the hot-line number and its note.
#include "client/editors/EditorPage.h"

#include <memory>

namespace Ui {
class CPageAltre;
}

namespace net {

class CPageAltre : public CEditorPage
{
public:
    enum : int { IDC_NUMBER = 1189, IDC_NOTE = 1494 };

    explicit CPageAltre(QWidget *parent = nullptr);
    ~CPageAltre() override;

    // The number in display form (the launcher converts it).
    // Values the session does not hold come masked (NotKnown.h) and show as not known.
    void SetHotLine(const QString &value);
    QString GetHotLine() const { return m_number; }
    void SetHotLineNote(const QString &value);
    QString GetHotLineNote() const { return m_note; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPageAltre> m_ui;
    QString m_number;
    QString m_note;
};

} // namespace net
