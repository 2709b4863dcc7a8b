/*
 * Turns a value the session does not hold into question marks, reads those as the states of edits,
 * boxes and lists, and turns the states back into marks. Shown picks the real text or the marks
 * for an item, and Text, Flag, Digit and Number work out a field's state from that. An edit's
 * state is kept in its placeholder: Text sets it, and Showing and DDX_Number go by it.
 */
#include "client/editors/NotKnown.h"

#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"

#include <QCheckBox>
#include <QLineEdit>

namespace net::NotKnown {

bool NotHeld(const CProgParam &item)
{
    return theConfigModel().IsValueUnknown(item.Code(), item.Index());
}

QString Masked(const QString &value)
{
    return QString(qMax(qsizetype(1), value.size()), kMark);
}

QString Shown(const CProgParam &item)
{
    CProgParam copy(item); // the value's text of any kind
    const QString value = copy.GetValueText();
    return NotHeld(item) ? Masked(value) : value;
}

bool IsMasked(const QString &value)
{
    return !value.isEmpty() && value.count(kMark) == value.size();
}

bool IsPartial(const QString &value)
{
    return value.contains(kMark) && !IsMasked(value);
}

QString Text(const QString &value, QLineEdit *edit)
{
    const bool masked = IsMasked(value);
    if (edit) {
        // An edit too narrow for the words shows a mark, and says them when pointed at.
        const QString words = Loc("non noto");
        const int room = edit->maximumWidth() - 2 * edit->fontMetrics().averageCharWidth();
        const bool fits = edit->fontMetrics().horizontalAdvance(words) <= room;
        // A known value clears the placeholder; otherwise an edit the user empties would still
        // count as not known in Showing.
        edit->setPlaceholderText(!masked ? QString() : fits ? words : QString(kMark));
        edit->setToolTip(masked ? words : QString());
    }
    return masked ? QString() : value;
}

bool Showing(const QLineEdit *edit)
{
    return edit && edit->text().isEmpty() && !edit->placeholderText().isEmpty();
}

int Flag(const QString &value, int position)
{
    // A masked value may be shorter than the row it stands for, so "?" reads as kFlag even at
    // position 5. In "1?0", position 1 gives kFlag, position 0 gives 1, and position 2 or one past
    // the end gives 0.
    if (IsMasked(value) || (position < value.size() && value[position] == kMark))
        return kFlag;
    return position < value.size() && value[position] == u'1' ? 1 : 0;
}

QChar FlagChar(int state)
{
    return state == kFlag ? kMark : state ? u'1' : u'0';
}

QString FlagText(int state)
{
    return QString(FlagChar(state));
}

int Digit(const QString &value, int position, int offset)
{
    if (IsMasked(value) || (position < value.size() && value[position] == kMark))
        return kNoChoice;
    if (position < value.size() && value[position].isDigit())
        return value[position].digitValue() - offset;
    return -1;
}

QString DigitText(quint8 index, int offset)
{
    // Tested before the offset is added: 255 with offset 1 would otherwise come out as "256".
    return index == kNoChoice ? QString(kMark) : QString::number(index + offset);
}

int Number(const QString &value, int known)
{
    return IsMasked(value) ? kNumber : known;
}

QString NumberText(int value, const char *format)
{
    return value == kNumber ? QString(kMark) : QString::asprintf(format, value);
}

void DDX_Number(platform::DataExchange &dx, int id, int &value, int min, int max)
{
    auto *edit = qobject_cast<QLineEdit *>(dx.PrepareCtrl(id));
    // When saving, the edit decides; when loading, the value does. Returning here keeps the empty
    // edit and kNumber away from the range check.
    if (dx.m_bSaveAndValidate ? Showing(edit) : value == kNumber) {
        value = kNumber;
        return;
    }
    platform::DDX_Text(dx, id, value);
    platform::DDV_MinMaxInt(dx, value, min, max);
}

void ShowFlag(QCheckBox *box, int state)
{
    box->setTristate(state == kFlag);
    if (state == kFlag)
        box->setCheckState(Qt::PartiallyChecked);
    else
        box->setChecked(state != 0);
}

int FlagOf(const QCheckBox *box)
{
    // Qt counts a partially checked box as checked, so the third state is tested first.
    return box->checkState() == Qt::PartiallyChecked ? kFlag : box->isChecked() ? 1 : 0;
}

void TwoStatesOnceClicked(QWidget *window)
{
    // Qt emits clicked for the user's clicks but not for setCheckState, so a third state set by
    // ShowFlag lasts until the first click.
    for (QCheckBox *box : window->findChildren<QCheckBox *>())
        QObject::connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
}

QString Refusal(const QString &what)
{
    return Loc("Il valore \"%1\" non è stato ricevuto dal centralino ed è impostato solo in parte: impostarlo "
               "tutto, o ricevere prima la programmazione dal centralino.")
        .arg(what);
}

} // namespace net::NotKnown
