/*
 * Edits a grid of time bands, two per day, each day being one parameter written as a run of
 * two-digit fields. Every strip that changes sends a message that leads to ValidateGrid, which
 * checks each day, sets the marks, locks or frees band 2 and switches OK. The dialog keeps no copy
 * of the times: the strips hold them, and dayText joins them again when the bindings read a day.
 */
#include "client/editors/RispFasceDlg.h"

#include "client/editors/NotKnown.h"
#include "client/editors/TimeSlotStrip.h"
#include "model/ConfigModel.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CRispFasceDlg.h"

namespace net {

namespace {

enum Mark { None, Missing, Error };

// One band's four strips: hour and minute of its start and of its end.
struct Band {
    CTimeSlotStrip *strips[4];
    bool inUse() const
    {
        for (CTimeSlotStrip *s : strips)
            if (!s->GetText().isEmpty())
                return true;
        return false;
    }
    // Works on strips from up to but not including to: 0, 2 is the start time and 2, 4 the end
    // time.
    void mark(Mark m, int from = 0, int to = 4) const
    {
        for (int k = from; k < to; ++k) {
            if (m == Missing)
                strips[k]->SetMissingMark(true);
            else
                strips[k]->SetErrorMark(m == Error);
        }
    }
    // Minutes since midnight: "08" and "30" give 8 * 60 + 30 = 510. An empty field would count as
    // 0, so validateDay compares times only after all four fields have passed.
    int minutes(int first) const
    {
        return strips[first]->GetText().toInt() * 60 + strips[first + 1]->GetText().toInt();
    }
    int start() const { return minutes(0); }
    int end() const { return minutes(2); }
};

} // namespace

CRispFasceDlg::CRispFasceDlg(QWidget *parent)
    : CRispDlg(IDC_WARNING, QStringLiteral("FasceOrarieRisponditore.html"), parent),
      m_ui(std::make_unique<Ui::CRispFasceDlg>())
{
    m_ui->setupUi(this);
    for (int d = 0; d < kDays; ++d)
        for (int f = 0; f < kFields; ++f)
            m_strips[size_t(d)][size_t(f)] = Item<CTimeSlotStrip>(StripId(d, f));
}

CRispFasceDlg::~CRispFasceDlg() = default;

bool CRispFasceDlg::OnInitDialog()
{
    CRispDlg::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    for (int d = 0; d < kDays; ++d) {
        const QString value = Shown(45 + d);
        for (int f = 0; f < kFields; ++f) {
            CTimeSlotStrip *strip = Strip(d, f);
            strip->SetCellCount(2);
            strip->SetDigitsOnly(true);
            // Two characters a field; a lone last character is not shown. A day not
            // known shows marks, which the digits typed push out.
            if (NotKnown::IsMasked(value))
                strip->SetText(QString(2, NotKnown::kMark), true);
            else if (2 * f + 2 <= value.size())
                strip->SetText(value.mid(2 * f, 2), true);
        }
    }
    // No inputs are passed, because ValidateGrid makes the strips read-only instead of disabling
    // them. It has to follow this call, which sets the right to edit and would otherwise switch OK
    // back on over a faulty grid.
    ApplyEditRight({});
    ValidateGrid();
    for (int d = 0; d < kDays; ++d)
        BindParam(
            45 + d, [this, d] { return dayText(d); }, DialogSupport::ValueBindings::SeveralFields);
    return true;
}

// Empty fields add nothing, so a day with only band 1 from 08:30 to 12:30 gives "08301230" and a
// day without bands gives an empty string.
QString CRispFasceDlg::dayText(int day) const
{
    QString out;
    for (CTimeSlotStrip *strip : m_strips[size_t(day)])
        out += strip->GetText();
    return out;
}

void CRispFasceDlg::OnAppMessage(int message, qintptr wparam, qintptr lparam)
{
    if (message == CTimeSlotStrip::WM_STRIP_CHANGED) {
        const int id = int(wparam);
        // The strip ids lie in two ranges; a change reported from 1853 to 1856 is consumed without
        // a check.
        if ((id >= 1845 && id <= 1852) || (id >= 1857 && id <= 1904))
            ValidateGrid();
        return;
    }
    CRispDlg::OnAppMessage(message, wparam, lparam);
}

bool CRispFasceDlg::ValidateGrid()
{
    // Without the right to edit the stored times are not judged, and OK keeps the state
    // ApplyEditRight gave it.
    if (!IsEditable()) {
        for (auto &day : m_strips)
            for (CTimeSlotStrip *strip : day)
                strip->SetReadOnly(true);
        return true;
    }
    bool valid = true;
    for (int d = 0; d < kDays; ++d) {
        // The loop goes on after a faulty day, so that the marks and locks of the later days are
        // brought up to date too.
        if (!validateDay(d))
            valid = false;
        // Band 2 waits until band 1 is complete.
        bool band1Incomplete = false, band2Empty = true;
        for (int f = 0; f < 4; ++f)
            band1Incomplete |= Strip(d, f)->GetText().isEmpty();
        for (int f = 4; f < 8; ++f)
            band2Empty &= Strip(d, f)->GetText().isEmpty();
        // A band 2 that holds text stays writable even if band 1 is emptied later; otherwise the
        // user could not clear it.
        for (int f = 4; f < 8; ++f)
            Strip(d, f)->SetReadOnly(band1Incomplete && band2Empty);
    }
    if (QWidget *ok = GetDlgItem(platform::IDOK))
        ok->setEnabled(valid);
    return valid;
}

// Checks one day in stages: unknown marks, the fields of each band, the order within a band, then
// the two bands against each other. Each stage relies on the one before, and the strips are marked
// along the way.
bool CRispFasceDlg::validateDay(int day)
{
    const auto &s = m_strips[size_t(day)];
    // A day not known is left as it is; one set only in part waits for its other fields.
    const QString text = dayText(day);
    if (text.contains(NotKnown::kMark)) {
        const bool whole = NotKnown::IsMasked(text);
        for (CTimeSlotStrip *strip : s)
            strip->SetMissingMark(!whole && strip->GetText().contains(NotKnown::kMark));
        // A wholly unknown day counts as valid, so it does not stop the user from confirming
        // changes to other days.
        return whole;
    }
    const Band bands[2] = {{{s[0], s[1], s[2], s[3]}}, {{s[4], s[5], s[6], s[7]}}};
    const bool inUse[2] = {bands[0].inUse(), bands[1].inUse()};
    bool correct[2] = {false, false};
    bool valid = true;
    for (int b = 0; b < 2; ++b) {
        if (!inUse[b]) {
            bands[b].mark(None);
            continue;
        }
        // Each field: missing, out of range, or good.
        bool faulty = false;
        for (int k = 0; k < 4; ++k) {
            CTimeSlotStrip *strip = bands[b].strips[k];
            const QString text = strip->GetText();
            if (text.isEmpty()) {
                strip->SetMissingMark(true);
                // Even positions are hours, up to 23, and odd ones minutes, up to 59; 24:00 is
                // therefore refused as an end.
                faulty = true;
            } else if (text.toInt() > (k % 2 == 0 ? 23 : 59)) {
                strip->SetErrorMark(true);
                faulty = true;
            } else {
                strip->SetErrorMark(false);
            }
        }
        if (faulty) {
            // The whole band is wrong; the missing fields keep their own mark.
            for (CTimeSlotStrip *strip : bands[b].strips)
                if (!strip->GetText().isEmpty())
                    strip->SetErrorMark(true);
            valid = false;
            continue;
        }
        // The end must be later than the start on the same day: 22:00 to 06:00 is 1320 against 360
        // and is refused, as are equal times.
        if (bands[b].start() >= bands[b].end()) {
            bands[b].mark(Error);
            valid = false;
            continue;
        }
        bands[b].mark(None);
        correct[b] = true;
    }
    if (!inUse[0] && !inUse[1])
        return true;
    if (!valid)
        return false;
    if (!inUse[1])
        return correct[0];
    if (!inUse[0])
        return false; // band 2 alone is never valid
    const Band &b1 = bands[0], &b2 = bands[1];
    // Touching bands are allowed: an end and a start at 12:30 are both 750. With 08:00-13:00 and
    // 12:30-18:00, 780 > 750 marks the end of band 1 and the start of band 2.
    if (b1.end() > b2.start()) {
        b1.mark(Error, 2, 4);
        b2.mark(Error, 0, 2);
        valid = false;
    }
    if (b1.end() > b2.end()) {
        b2.mark(Error, 2, 4);
        valid = false;
    }
    // The three tests are independent, so their marks add up. Bands in the wrong order,
    // 14:00-18:00 before 08:00-12:00, fail all of them and every field is marked.
    if (b1.start() > b2.start() || b1.start() > b2.end()) {
        b1.mark(Error, 0, 2);
        valid = false;
    }
    return valid;
}

void CRispFasceDlg::OnOK()
{
    // IsEditable is asked first because ValidateGrid returns true for a read-only grid.
    // StoreChanged comes last, so nothing is written while a day is faulty.
    if (!IsEditable() || !ValidateGrid() || !StoreChanged())
        return;
    EndDialog(platform::IDOK);
}

} // namespace net
