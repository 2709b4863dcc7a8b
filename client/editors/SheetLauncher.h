#pragma once
// The launcher's side of an editing sheet. Values go from the model into the pages
// before the sheet opens; the sheet runs; only "Conferma" brings them back, and
// only the values the user changed are written, so a sheet confirmed without a
// change writes nothing and marks nothing modified.
//
//   CSheetLauncher launcher("Programmazioni generali del centralino", parent);
//   CPageVarie timers;
//   launcher.AddPage(timers, "Timer");
//   launcher.BindParam(18, [&](const QString &v) { timers.SetParkingTimer(v); },
//                      [&] { return timers.GetParkingTimer(); });
//   if (launcher.Run() == platform::IDOK) { ... refresh what depends on it }
//
// A value is "changed" when the page gives back another text than it gave right
// after it was handed the model's value: whatever a page does to a value on its
// way in (a number read as 0, "5" shown as "05") is not a change of the user's.
//
// An item's value the session does not hold reaches its page masked (NotKnown.h):
// the page shows it as not known. A value of several fields (a row of switches,
// digits of one setting) bound "whole" and set by the user only in part is refused on
// "Conferma", with its description, and never stored.
#include "client/editors/CustomPropertysheet.h"
#include "client/editors/DialogSupport.h"

#include <QString>
#include <functional>
#include <optional>

namespace net {

class CSheetLauncher
{
public:
    using Setter = std::function<void(const QString &)>;
    using Getter = std::function<QString()>;
    // A conversion on the way in (model to page) or out (page to model); an
    // outgoing one may refuse the value (nullopt: nothing is written).
    using In = std::function<QString(const QString &)>;
    using Out = std::function<std::optional<QString>(const QString &)>;

    // caption: the Italian sheet title (translated here).
    CSheetLauncher(const QString &caption, QWidget *parent);
    // A caption already composed and translated.
    struct Translated {
        QString text;
    };
    CSheetLauncher(Translated caption, QWidget *parent);

    // Adds a page in tab order with its tab title (Italian, translated here).
    void AddPage(platform::PropertyPage &page, const QString &title);

    // A value of any kind: load hands the page the model's value now; read is the
    // page's value; store writes a changed value back. Values are stored in the
    // order they were bound.
    void Bind(const std::function<void()> &load, Getter read, Setter store);
    // An item's value (of a section copy): load hands the page its value as it is to
    // be shown (NotKnown::Shown).
    void Bind(const CProgParam &item, const Setter &load, Getter read, Setter store);
    // The same for a value of several fields, stored only whole.
    void BindWhole(const CProgParam &item, const Setter &load, Getter read, Setter store);
    // General parameter n: its value (through in) to set; after OK a changed get
    // (through out) is stored with CConfigModel::SetParam. A masked value goes to set
    // as it is.
    void BindParam(int n, const Setter &set, Getter get, const In &in = {}, Out out = {});
    // The same for a parameter of several fields, stored only whole.
    void BindParamWhole(int n, const Setter &set, Getter get);

    // The usual conversions of a dialled number: shown in display form ('*', 'P', '#'),
    // stored in PABX form.
    static QString DisplayForm(const QString &value);
    static std::optional<QString> PabxForm(const QString &value);

    CCustomPropertysheet &Sheet() { return m_sheet; }
    // Runs the sheet; after IDOK stores the changed values. Returns the result.
    int Run();
    // How many values the last Run stored.
    int StoredCount() const { return m_stored; }

private:
    void bindParam(int n, const Setter &set, Getter get, const In &in, Out out,
                   DialogSupport::ValueBindings::Fields fields);

    CCustomPropertysheet m_sheet;
    DialogSupport::ValueBindings m_values;
    int m_stored = 0;
};

} // namespace net
