// Veldmark2Net's rows of the table over every list with fields: each editor opened
// by its launcher over the real model, every road of the driver run over it.
#include "platform/core/ProcessWide.h"
#include "client/editors/SysRubDlg.h"
#include "model/ConfigModel.h"
#include "tests/client/editors/EditorsFixture.h"
#include "tests/common/ListFields.h"

#include <QTreeWidget>
#include <map>

using listfields::Road;
using listfields::Row;

namespace {

// Entry n of the phone book as "number|note", numbers in the exchange's form.
QStringList phoneBookEntries()
{
    QStringList out;
    const CRubricaData book = theConfigModel().GetRubrica();
    for (int i = 0; i < book.GetCount(); ++i) {
        RubricaEntry e;
        book.GetEntry(i, e);
        out << e.number.GetValueText() + u'|' + e.note.GetValueText();
    }
    return out;
}

} // namespace

class ListFieldsTable : public Editors, public ::testing::WithParamInterface<std::tuple<std::string, Road>>
{
protected:
    Row row(const std::string &name)
    {
        const std::map<std::string, std::function<Row()>> rows = {
            {"PhoneBook", [this] { return phoneBook(); }},
        };
        const auto found = rows.find(name);
        return found == rows.end() ? Row{} : found->second();
    }

    // "Rubrica di sistema": the number and note of the entry highlighted.
    Row phoneBook()
    {
        using D = CSysRubDlg;
        Row r;
        r.name = "Rubrica di sistema";
        r.prepare = [] {
            CRubricaData book = theConfigModel().GetRubrica();
            book.Clear();
            RubricaEntry rossi;
            rossi.number.SetString(QStringLiteral("0612999000"));
            rossi.note.SetString(QStringLiteral("Rossi"));
            book.SetEntryByCode(QStringLiteral("006"), rossi);
            book.showAllNumbers = 1;
            theConfigModel().SetRubrica(book);
        };
        r.run = [this](const std::function<void(QWidget &)> &body) {
            run<D>([this] { return editors->OnSysRubDialog(); }, [&](D &dlg) { body(dlg); });
        };
        r.list = [](QWidget &w) { return static_cast<QAbstractItemView *>(dynamic_cast<D &>(w).List()); };
        r.fields = [](QWidget &w) {
            auto &dlg = dynamic_cast<D &>(w);
            return QList<QWidget *>{dlg.GetDlgItem(D::IDC_NUMBER), dlg.GetDlgItem(D::IDC_NOTE)};
        };
        r.apply = [](QWidget &w) { return dynamic_cast<D &>(w).GetDlgItem(D::IDC_UPDATE); };
        r.confirm = [](QWidget &w) { return dynamic_cast<D &>(w).GetDlgItem(platform::IDOK); };
        r.typed = {QStringLiteral("0511111111"), QStringLiteral("Alfa")};
        r.line = 5;
        r.entries = phoneBookEntries;
        r.stored = QStringLiteral("0511111111|Alfa");
        return r;
    }
};

TEST_P(ListFieldsTable, NeverDropsTypedWork)
{
    const auto &[name, road] = GetParam();
    const Row r = row(name);
    ASSERT_FALSE(r.name.empty()) << "no row " << name;
    listfields::Drive(r, road);
}

INSTANTIATE_TEST_SUITE_P(Veldmark2Net, ListFieldsTable,
                         ::testing::Combine(::testing::Values(std::string("PhoneBook")),
                                            ::testing::ValuesIn(listfields::kRoads)),
                         [](const ::testing::TestParamInfo<ListFieldsTable::ParamType> &info) {
                             return std::get<0>(info.param) + "_" + listfields::RoadName(std::get<1>(info.param));
                         });
