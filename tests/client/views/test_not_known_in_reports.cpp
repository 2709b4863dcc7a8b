// What the session does not hold (a receive cut short, a file's marks) every report
// shows "non noto", as the sheets do, in its list, its printout and its text report,
// never the factory value as if it were the exchange's; a password the login may not
// see keeps its mask.
#include "client/views/ConfigCitofonoView.h"
#include "client/views/ConfigIntView.h"
#include "client/views/ConfigLineeView.h"
#include "client/views/EmergencyNumView.h"
#include "client/views/PrefGestoriView.h"
#include "client/views/SysRubView.h"
#include "tests/client/views/SectionReportsSupport.h"

#include <functional>

using namespace net;

using namespace sectiontest;

namespace {

const QString kNotKnown = QStringLiteral("non noto");

CProgParam *itemOf(const QString &code, const QString &index = {})
{
    for (CProgParam *item : theConfigModel().GetParamVector())
        if (item->GetCode() == code && item->CommandIndex() == index)
            return item;
    return nullptr;
}

// Every text a report shows, in its three renderings.
struct Renderings {
    QString text;
    QStringList list;
    QStringList printed;
};

class NotKnownInReports : public SectionReports
{
public:
    template <typename Doc, typename View>
    Renderings render()
    {
        Renderings out;
        Doc doc;
        out.text = platform::fromCp1252(savedText(doc));
        View *view = open<Doc, View>();
        EXPECT_NE(view, nullptr);
        if (!view)
            return out;
        for (const QStringList &row : listRows(*view))
            out.list << row;
        for (const Printed &p : printed(layOut(*view, kTallPage, 300)))
            out.printed << p.text;
        return out;
    }
    Renderings renderOf(const std::function<Renderings(NotKnownInReports &)> &how) { return how(*this); }
};

struct ReportCase {
    const char *name;
    std::function<Renderings(NotKnownInReports &)> render;
    QString code; // the item a receive did not bring
    QString index;
    QString factory; // its factory value as the text report shows it (none: nothing)
};

} // namespace

TEST_F(NotKnownInReports, EveryReportSaysNotKnownWhereTheReceiveLeftAValueOut)
{
    const ReportCase cases[] = {
        {"Configurazione generale",
         [](NotKnownInReports &t) { return t.render<CConfigDoc, CConfigView>(); },
         "610",
         {},
         "90"},
        {"Configurazione interni", [](NotKnownInReports &t) { return t.render<CConfigIntDoc, CConfigIntView>(); },
         "930", "011", "4141"},
        {"Linee urbane",
         [](NotKnownInReports &t) { return t.render<CConfigLineeDoc, CConfigLineeView>(); },
         theConfigModel().GetParam(241).GetCode(),
         {},
         {}}, // an empty number shows as nothing in its text
        {"Citofono",
         [](NotKnownInReports &t) { return t.render<CConfigCitofonoDoc, CConfigCitofonoView>(); },
         theConfigModel().GetCitofono().GetCallDuration().GetCode(),
         {},
         theConfigModel().GetCitofono().GetCallDuration().GetValueText()},
        {"Numeri di emergenza",
         [](NotKnownInReports &t) { return t.render<CEmergencyNumDoc, CEmergencyNumView>(); },
         theConfigModel().GetParam(129).GetCode(),
         {},
         "Vuoto"},
        {"Gestori e prefissi",
         [](NotKnownInReports &t) { return t.render<CPrefGestoriDoc, CPrefGestoriView>(); },
         theConfigModel().GetGestori().GetProvider(0).GetCode(),
         {},
         "Vuoto"},
        {"Rubrica di sistema", [](NotKnownInReports &t) { return t.render<CSysRubDoc, CSysRubView>(); }, "000", {}, ""},
    };
    CConfigModel &model = theConfigModel();
    for (const ReportCase &c : cases) {
        SCOPED_TRACE(c.name);
        CProgParam *missing = itemOf(c.code, c.index);
        ASSERT_NE(missing, nullptr) << c.code.toStdString();

        // Everything received: nothing is "non noto".
        resetModelAndSettings();
        resetLogin();
        model.NoteReceived(model.GetParamVector(), {});
        const Renderings whole = renderOf(c.render);
        for (const QString &shown : {whole.text, whole.list.join('\n'), whole.printed.join('\n')})
            EXPECT_FALSE(shown.contains(kNotKnown));

        // A receive that did not bring the item: each rendering says so where it shows it.
        model.NoteReceived(model.GetParamVector(), {missing});
        ASSERT_TRUE(model.IsValueUnknown(missing->GetCode(), missing->GetIndex()));
        const Renderings cut = renderOf(c.render);
        const qsizetype wholeCount = whole.text.count(c.factory);
        EXPECT_TRUE(cut.text.contains(kNotKnown)) << cut.text.toStdString();
        EXPECT_TRUE(cut.list.contains(kNotKnown)) << cut.list.join('|').toStdString();
        EXPECT_TRUE(cut.printed.contains(kNotKnown)) << cut.printed.join('|').toStdString();
        if (!c.factory.isEmpty()) {
            EXPECT_LT(cut.text.count(c.factory), wholeCount) << "the factory value is not shown for it";
        }
    }
}

// A login without the right to the passwords sees their mask, known or not.
TEST_F(NotKnownInReports, APasswordTheLoginMayNotSeeKeepsItsMask)
{
    CConfigModel &model = theConfigModel();
    CProgParam *password = itemOf("930", "011");
    ASSERT_NE(password, nullptr);
    model.NoteReceived(model.GetParamVector(), {password});
    model.SetAccessLevel(1);
    const Renderings r = render<CConfigIntDoc, CConfigIntView>();
    EXPECT_FALSE(r.text.contains(kNotKnown));
    EXPECT_TRUE(r.text.contains("****"));
    model.SetAccessLevel(2);
    const Renderings shown = render<CConfigIntDoc, CConfigIntView>();
    EXPECT_TRUE(shown.list.contains(kNotKnown));
}
