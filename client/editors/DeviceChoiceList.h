#pragma once
// A device list of the editors: where a service goes out ("Nessuna", the first free
// private line, or one of the external lines), filled from the main window's device
// choice table with the pictures 346 to 350 of the program's resources: a private
// (usable) line green, a present line that is not private red, a missing line grey.
#include "platform/widgets/BitmapComboBox.h"

#include <QString>
#include <array>

namespace net {

class CDeviceChoiceList
{
public:
    enum : int {
        IDB_LINE_PRESENT = 346, IDB_LINE_PRIVATE = 347, IDB_NONE = 348, IDB_LINE_MISSING = 349,
        IDB_FIRST_FREE = 350,
    };
    // The picture of a resource id (16 x 16), the one every editor shows for it.
    static const QPixmap *Bitmap(int id);

    // Fills the list for the stored value (empty, "0", "1" to "3") and selects the
    // entry of that value, else the first ("Nessuna"); nothing for a value not known
    // (NotKnown.h).
    void Fill(CBitmapComboBox *list, const QString &value);
    // The value of the selected entry. A selection the user did not change gives the
    // stored value back, even when the list could not show it.
    QString Value() const;
    // The picture resource id of each listed entry, in list order.
    QList<int> ListedBitmaps() const;

private:
    std::array<DeviceChoiceEntry, 5> m_table{};
    CBitmapComboBox *m_list = nullptr;
    QString m_value;
    int m_initialIndex = -1;
    QList<int> m_bitmaps;
};

} // namespace net
