#pragma once
// Data exchange between a dialog's controls and its value members, written in
// DoDataExchange as a list of DDX_ (exchange) and DDV_ (check) calls:
//
//   void CMyDlg::DoDataExchange(platform::DataExchange &dx)
//   {
//       platform::DDX_Text(dx, 1035, m_timer);
//       platform::DDV_MinMaxInt(dx, m_timer, 1, 99);
//   }
//
// A DDV_ call checks the control of the DDX_ call before it. A failed check tells
// the user with the standard message, gives the control the focus and stops the
// exchange: UpdateData returns false and the dialog or page stays.
#include <QString>
#include <QtGlobal>

class QAbstractButton;
class QComboBox;
class QWidget;

namespace platform {

class Dialog;

// Thrown by Fail(); caught by UpdateData.
struct DataExchangeFailure {
};

class DataExchange
{
public:
    DataExchange(Dialog *dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    Dialog *const m_pDlgWnd;
    const bool m_bSaveAndValidate;

    // The control with the id; a layout without it is a programming error.
    QWidget *PrepareCtrl(int id);
    QWidget *LastControl() const { return m_last; }
    // Tells the user (a translated text), focuses the last
    // control and stops the exchange.
    [[noreturn]] void Fail(const QString &message);

private:
    QWidget *m_last = nullptr;
};

// Standard messages (Italian, translated at the time they are shown).
namespace ddx {
inline constexpr char kParseInt[] = "Digitare un numero intero.";
inline constexpr char kIntRange[] = "Digitare un numero intero compreso tra %1 e %2.";
inline constexpr char kMaxChars[] = "Digitare non più di %1 caratteri.";
} // namespace ddx

void DDX_Text(DataExchange &dx, int id, QString &value);
void DDX_Text(DataExchange &dx, int id, int &value);
void DDX_Text(DataExchange &dx, int id, quint8 &value); // a byte: 0 to 255
// Check boxes and radio buttons: 0 unchecked, 1 checked, 2 undetermined.
void DDX_Check(DataExchange &dx, int id, int &value);
// Selection index of a combo box, -1 for none.
void DDX_CBIndex(DataExchange &dx, int id, int &value);
// Loading selects the first item that begins with the text (an editable box shows
// the text when none does); saving takes the text shown.
void DDX_CBString(DataExchange &dx, int id, QString &value);

// Binds a member to the control with the id.
QWidget *BindControl(DataExchange &dx, int id, const char *className);
template <class T>
void DDX_Control(DataExchange &dx, int id, T *&control)
{
    control = static_cast<T *>(BindControl(dx, id, T::staticMetaObject.className()));
}

// Loading also limits the edit to the length; saving refuses a longer text.
void DDV_MaxChars(DataExchange &dx, const QString &value, int maxChars);
void DDV_MinMaxInt(DataExchange &dx, int value, int minValue, int maxValue);
void DDV_MinMaxByte(DataExchange &dx, quint8 value, quint8 minValue, quint8 maxValue);

} // namespace platform
