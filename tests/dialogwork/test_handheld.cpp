// Pocketprog's rows of the table over every sheet and dialog whose fields hold the
// user's work: its pages keep what is typed in the data image when left, and the
// cancel key closes the program, whose own question asks about the edits the
// exchange lacks (with no link open: whether to lose them).
#include "handheld/PageTable.h"
#include "tests/common/DialogWork.h"
#include "tests/handheld/windows/Fixture.h"

using dialogwork::Road;
using dialogwork::Row;

class DialogWorkTable : public PocketprogWindow, public ::testing::WithParamInterface<dialogwork::Case>
{
protected:
    Row row(const std::string &name)
    {
        return dialogwork::Pick(
            {
                {"Extensions", [this] { return extensions(); }},
            },
            name);
    }

    // "Extensions": the name of the extension shown, reached by its menu command.
    Row extensions()
    {
        Row r;
        r.name = "Extensions";
        r.run = [this](const std::function<void(QWidget &)> &body) {
            ASSERT_NO_FATAL_FAILURE(pick(pages::ID_EXTENSIONS));
            body(app->Screen());
        };
        r.field = [this](QWidget &) { return item<QWidget>(ids::ext::Name); };
        r.typed = QStringLiteral("Delta");
        r.question = QStringLiteral("The changes to Extensions have not been written to the exchange, and the link is "
                                    "closed. Close and lose them? (No: Pocketprog stays open with them.)");
        return r;
    }
};

TEST_P(DialogWorkTable, AsksBeforeDroppingTypedWork)
{
    dialogwork::Drive(row(std::get<0>(GetParam())), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Pocketprog, DialogWorkTable, ::testing::ValuesIn(dialogwork::Cases({"Extensions"})),
                         dialogwork::CaseName);
