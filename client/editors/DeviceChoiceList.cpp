/*
 * Offers the private lines in a picture list and turns the selected position back into a line
 * number. Fill must come before Value: it builds the device table, notes in each entry the
 * position it got, and remembers which position was selected first. Value compares against that
 * position, so an untouched list gives back exactly the value it was filled with.
 */
#include "client/editors/DeviceChoiceList.h"

#include "client/editors/DialogSupport.h"
#include "client/editors/NotKnown.h"
#include "client/shell/MainFrame.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"

#include <map>

namespace net {

const QPixmap *CDeviceChoiceList::Bitmap(int id)
{
    // The list items point at their pictures: one lasting copy per id.
    static std::map<int, QPixmap> pictures;
    // A std::map never moves its elements when others are added, so addresses handed out earlier
    // stay valid.
    QPixmap &picture = pictures[id];
    if (picture.isNull())
        picture = DialogSupport::Picture(id);
    return &picture;
}

void CDeviceChoiceList::Fill(CBitmapComboBox *list, const QString &value)
{
    // Set before the null check: without a list, Value simply returns this value.
    m_list = list;
    m_value = value;
    m_bitmaps.clear();
    CMainFrame::InitDeviceChoiceTable(m_table.data());
    if (!list)
        return;
    list->clear();
    bool anyPrivate = false;
    for (int e = 2; e < 5; ++e)
        anyPrivate = anyPrivate || m_table[size_t(e)].state1 != 0;
    const QString lineWord = CLocale::Tr(QStringLiteral("Linea"));
    int position = 0;
    const auto add = [&](DeviceChoiceEntry &entry, int bitmap, const QString &text) {
        // Positions count only the entries really added, so they differ from table indexes once an
        // entry is skipped.
        entry.listIndex = quint8(position++);
        list->AddBitmap(Bitmap(bitmap), text);
        m_bitmaps << bitmap;
    };
    for (DeviceChoiceEntry &entry : m_table) {
        switch (entry.kind) {
        case DeviceChoiceEntry::None:
            add(entry, IDB_NONE, CLocale::Tr(QStringLiteral("Nessuna")));
            break;
        case DeviceChoiceEntry::FirstFreeLine:
            if (anyPrivate) {
                entry.number = QStringLiteral("0");
                add(entry, IDB_FIRST_FREE, CLocale::Tr(QStringLiteral("Prima linea privata libera")));
            }
            break;
        default: {
            const QString code = CConfigModel::DecodeDialString(entry.numberingPlanNumber);
            const QString text = QStringLiteral("%1 %2 (%3)").arg(lineWord, entry.number, code);
            // Private lines are always listed. Another line appears only if it is the current
            // value or the table asks for it, so an existing choice is not lost from view.
            if (entry.state1)
                add(entry, IDB_LINE_PRIVATE, text);
            else if (entry.number == value || entry.showAll)
                add(entry, entry.present ? IDB_LINE_PRESENT : IDB_LINE_MISSING, text);
            break;
        }
        }
    }
    // A value not known selects nothing.
    int selected = NotKnown::IsMasked(value) ? -1 : 0;
    // Starts from "Nessuna" and moves to the listed entry with the same number. "0" finds the
    // first-free item only when a private line exists, since only then was it listed.
    for (const DeviceChoiceEntry &entry : m_table)
        if (!value.isEmpty() && entry.listIndex != DeviceChoiceEntry::kNotListed && entry.number == value
            && entry.kind != DeviceChoiceEntry::None)
            selected = entry.listIndex;
    list->setCurrentIndex(selected);
    m_initialIndex = selected;
}

QString CDeviceChoiceList::Value() const
{
    if (!m_list)
        return m_value;
    const int selection = m_list->currentIndex();
    // No change by the user: the original comes back, even if it was masked or had no item and
    // "Nessuna" was shown in its place.
    if (selection == m_initialIndex)
        return m_value;
    for (const DeviceChoiceEntry &entry : m_table)
        if (entry.listIndex != DeviceChoiceEntry::kNotListed && entry.listIndex == selection)
            return entry.kind == DeviceChoiceEntry::None ? QString() : entry.number;
    return {};
}

QList<int> CDeviceChoiceList::ListedBitmaps() const
{
    return m_bitmaps;
}

} // namespace net
