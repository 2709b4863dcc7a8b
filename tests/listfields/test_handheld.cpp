// Pocketprog's rows of the table over every list with fields: its record pages, over
// the real engine's data image, every road of the driver run over each. A page's
// record selector is no item view (a scroll bar, a list box of lists), and the page's
// rule stores the record shown when another is chosen: the move asks nothing. The
// pages have no Conferma; "<--" stores the page as it leaves it, and the program
// ends by its close, whose question about the edits the exchange lacks is answered
// Yes (no exchange is connected).
#include "handheld/DataImage.h"
#include "handheld/windows/ExtensionPages.h"
#include "handheld/windows/LinePages.h"
#include "tests/common/ListFields.h"
#include "tests/handheld/windows/Fixture.h"

#include <QAbstractItemView>
#include <map>

using namespace pages;
using listfields::Road;
using listfields::Row;

namespace {

QString text16(const uint8_t *bytes)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(bytes),
                               int(qstrnlen(reinterpret_cast<const char *>(bytes), 16)));
}

} // namespace

class ListFieldsTable : public PocketprogWindow, public ::testing::WithParamInterface<listfields::Case>
{
protected:
    Row row(const std::string &name)
    {
        const std::map<std::string, std::function<Row()>> rows = {
            {"Extensions", [this] { return extensions(); }},
            {"NumberLists", [this] { return numberLists(); }},
        };
        const auto found = rows.find(name);
        return found == rows.end() ? Row{} : found->second();
    }

    // A record page reached by its menu command from the main page, in a program
    // started afresh, whose image prepare() sets up.
    Row page(int command, std::function<void(uint8_t *image)> setUp)
    {
        Row r;
        r.onMove = listfields::OnMove::Apply;
        r.prepare = [this, setUp] {
            app.reset();
            app = std::make_unique<CPocketprogApp>(folder);
            app->Start(false);
            setUp(image());
        };
        r.run = [this, command](const std::function<void(QWidget &)> &body) {
            ASSERT_NO_FATAL_FAILURE(pick(command));
            body(app->Screen());
        };
        r.apply = [this](QWidget &) { return item<QWidget>(ids::Back); };
        r.finish = [](QWidget &w) { w.windowHandle()->close(); };
        r.finishAnswers = {platform::IDYES};
        return r;
    }

    // Extensions 41..52: the name and password of the extension the scroll bar chose.
    Row extensions()
    {
        Row r = page(ID_EXTENSIONS, [](uint8_t *image) {
            for (int n = 1; n <= 12; ++n) {
                uint8_t *record = image + img::extensionOffset(n);
                img::PackDigits(QStringLiteral("12%1").arg(n, 2, 10, QLatin1Char('0')), record + 2, 2);
                std::memset(record + 34, 0, 16);
                const QByteArray name = "Int" + QByteArray::number(40 + n);
                std::memcpy(record + 34, name.constData(), size_t(name.size()));
            }
        });
        r.name = "Extensions";
        const auto page = [this] { return app->template PageAs<CPocketprogDlg101>(SlotExtensions); };
        // The scroll bar's arrows, one extension a click.
        r.select = [this, page](QWidget &, int line) {
            for (int i = 0; i < 12 && page()->Record() != 41 + line; ++i)
                stepDown(ids::ext::Scroll);
        };
        r.next = [this](QWidget &) { stepDown(ids::ext::Scroll); };
        r.current = [page](QWidget &) { return page()->Record() - 41; };
        r.fields = [this](QWidget &) {
            return QList<QWidget *>{item<QWidget>(ids::ext::Name), item<QWidget>(ids::ext::Password)};
        };
        r.typed = {QStringLiteral("Delta"), QStringLiteral("4321")};
        r.entries = [this] {
            QStringList out;
            for (int n = 1; n <= 12; ++n) {
                const uint8_t *record = image() + img::extensionOffset(n);
                out << text16(record + 34) + u'|' + img::UnpackDigits(record + 2, 4);
            }
            return out;
        };
        r.stored = QStringLiteral("Delta|4321");
        return r;
    }

    // Number Lists 1..8: the first two numbers of the list chosen in the list box.
    Row numberLists()
    {
        Row r = page(ID_LISTS, [](uint8_t *image) {
            for (int list = 1; list <= 8; ++list)
                pages::StoreNumbers(image + img::listOffset(list), list, {QString::number(list * 111)});
        });
        r.name = "Number Lists";
        const auto page = [this] { return app->PageAs<CPocketprogDlg7>(SlotNumberLists); };
        // The list box opened by a click, the list chosen in it by another.
        r.select = [this](QWidget &, int line) {
            auto *select = item<QComboBox>(ids::numlists::Select);
            listfields::Click(select);
            ASSERT_TRUE(select->view()->isVisible()) << "the list box opens";
            listfields::ClickLine(select->view(), line);
        };
        r.next = [this](QWidget &) { listfields::Click(item<QWidget>(ids::Next)); };
        r.current = [page](QWidget &) { return page()->List() - 1; };
        r.fields = [this](QWidget &) {
            return QList<QWidget *>{item<QWidget>(ids::numlists::Box0), item<QWidget>(ids::numlists::Box0 + 1)};
        };
        r.typed = {QStringLiteral("0511111111"), QStringLiteral("0622222222")};
        r.entries = [this] {
            QStringList out;
            for (int list = 1; list <= 8; ++list)
                out << pages::LoadNumbers(image() + img::listOffset(list), list).join(u',');
            return out;
        };
        r.stored = QStringLiteral("0511111111,0622222222");
        return r;
    }
};

TEST_P(ListFieldsTable, NeverDropsTypedWork)
{
    const auto &[name, road] = GetParam();
    listfields::Drive(row(name), road);
}

// Every road of each row but Conferma, which its windows have not.
INSTANTIATE_TEST_SUITE_P(Pocketprog, ListFieldsTable,
                         ::testing::ValuesIn(listfields::Cases({{"Extensions", {}}, {"NumberLists", {}}}, false)),
                         listfields::CaseName);
