#pragma once
// "Chiamata Sequenziale" of the line sheet: which extensions ring in each of three
// steps of an incoming call, and for how many rings, by day and by night.
#include "client/editors/EditorPage.h"

#include <QByteArray>
#include <memory>

namespace Ui {
class CPageChiamataSequenziale;
}
class QLineEdit;
class QListWidget;

namespace net {

class CPageChiamataSequenziale : public CEditorPage
{
public:
    enum Group : int { Day = 0, Night = 1, kGroups = 2 };
    static constexpr int kSteps = 3;
    static constexpr int kExtensions = 12;
    static constexpr int kMaxRings = 5;
    // Controls of the day half; the night half's are in the same order.
    enum : int {
        IDC_DAY_TITLE = 1834, IDC_DAY_PREV = 1832, IDC_DAY_NEXT = 1833, IDC_DAY_OUT = 1835, IDC_DAY_ADD = 1836,
        IDC_DAY_REMOVE = 1837, IDC_DAY_IN = 1838, IDC_DAY_RINGS = 1840, IDC_NIGHT_TITLE = 1843,
        IDC_NIGHT_PREV = 1841, IDC_NIGHT_NEXT = 1842, IDC_NIGHT_OUT = 1844, IDC_NIGHT_ADD = 1845,
        IDC_NIGHT_REMOVE = 1846, IDC_NIGHT_IN = 1847, IDC_NIGHT_RINGS = 1849,
    };

    explicit CPageChiamataSequenziale(QWidget *parent = nullptr);
    ~CPageChiamataSequenziale() override;

    // Values the session does not hold come masked (NotKnown.h) and show as not known:
    // an extension whose membership is not known is listed as such in the first list.
    // Twelve "1"/"0", extension e (numbering-plan entry 11 + e) first; a shorter text
    // sets the flags it covers; an empty text is refused.
    void SetStepSet(int group, int step, const QString &value);
    QString GetStepSet(int group, int step) const;
    // Rings 0 to 5; an empty text is refused.
    void SetRingCount(int group, int step, const QString &value);
    QString GetRingCount(int group, int step) const;

    int CurrentStep(int group) const { return m_step[group]; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    bool OnCommand(int id) override;
    // Extensions moved and rings typed for any step since the page was filled (the
    // rings' field shows the step chosen: a step shown is no work).
    bool HoldsTypedWork() const override;

private:
    struct Half {
        int title, prev, next, out, add, remove, in, rings;
    };
    static const Half &half(int group);
    void refresh();
    void move(int group, bool into);
    void ringsEdited(int group);
    void updateMoveButtons();
    // Membership and rings of every step, as one value.
    QByteArray steps() const;
    static bool valid(int group, int step) { return group >= 0 && group < kGroups && step >= 0 && step < kSteps; }

    static constexpr int kRingsNotKnown = -1;

    std::unique_ptr<Ui::CPageChiamataSequenziale> m_ui;
    int m_flags[kGroups][kSteps][kExtensions] = {};
    int m_rings[kGroups][kSteps] = {};
    int m_step[kGroups] = {0, 0};
    bool m_refreshing = false;
    QByteArray m_filledSteps;
};

} // namespace net
