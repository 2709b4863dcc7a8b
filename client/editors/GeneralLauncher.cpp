// The general sheet, "Programmazioni generali del centralino" (command 1001): the
// exchange-wide settings on five pages of ours and the call log's printer page.
#include "client/editors/ConfigEditors.h"
#include "platform/core/ProcessWide.h"
#include "client/editors/LogPrinterPage.h"
#include "client/editors/Navigator.h"
#include "client/editors/NotKnown.h"
#include "client/editors/PageAbilitazioniGenerali.h"
#include "client/editors/PageDataOra.h"
#include "client/editors/PageDerivatiGenerali.h"
#include "client/editors/PageNumeriGruppi.h"
#include "client/editors/PageVarie.h"
#include "client/editors/SheetLauncher.h"
#include "model/ConfigModel.h"

#include <optional>

namespace net {

namespace {
platform::Hook<LogPrinterPageFactory> &logPrinterFactory()
{
    // Built on first use, so a factory can be set while other static objects are still being set
    // up.
    static platform::Hook<LogPrinterPageFactory> hook("SetLogPrinterPageFactory");
    return hook;
}

// A role parameter holds a reference to a numbering-plan entry ("0" and its index);
// the page edits the number it stands for.
QString referenceToNumber(const QString &value)
{
    // Empty means that no extension has the role. Without this check the empty text would go on to
    // be parsed as an index.
    if (value.isEmpty())
        return {};
    // "014" stands for entry 14, which is the number of extension 3 (11 + 3), shown in display
    // form.
    return CConfigModel::DecodeDialString(theConfigModel().GetPncNumberText(CProgParam::LeadingInt(value)));
}

// A number the numbering plan does not hold is never stored (it would read "0-1").
std::optional<QString> numberToReference(const QString &number)
{
    // An emptied field is a valid answer and clears the role; it differs from nullopt below, which
    // says that there is nothing to store.
    if (number.isEmpty())
        return QString();
    const int index = theConfigModel().FindPncIndex(number);
    if (index < 0)
        return std::nullopt;
    // The reverse of referenceToNumber: index 14 gives "014". Index 0 gives "00", which stays
    // distinct from the empty text of a role not given.
    return QStringLiteral("0%1").arg(index);
}
} // namespace

// Hands back the factory set before, so a caller can restore it.
LogPrinterPageFactory SetLogPrinterPageFactory(LogPrinterPageFactory factory)
{
    return logPrinterFactory().Set(std::move(factory));
}

const LogPrinterPageFactory &GetLogPrinterPageFactory()
{
    return logPrinterFactory().Get();
}

// Runs the general sheet: the pages are made and added, given the numbers and lists they only show
// or offer, then bound to their parameters, and Run does the rest. The printer page is optional,
// so whatever touches it depends on the pointer being set.
int CConfigEditors::OnGeneralSheet()
{
    CConfigModel &model = theConfigModel();
    CSheetLauncher launcher(QStringLiteral("Programmazioni generali del centralino"), m_mainWindow);
    CPageAbilitazioniGenerali general;
    CPageDerivatiGenerali special;
    CPageDataOra clock;
    CPageVarie timers;
    CPageNumeriGruppi numbering;
    std::unique_ptr<CLogPrinterPageLink> printer;
    // Without a factory the pointer stays null and the sheet opens with its own five pages. The
    // pointer owns the page link until this function ends, after the sheet has closed.
    if (const LogPrinterPageFactory &factory = GetLogPrinterPageFactory())
        printer = factory();

    // The printer page is added last, so the other five keep their places whether it is there or
    // not.
    launcher.AddPage(general, QStringLiteral("Abilitazioni"));
    launcher.AddPage(special, QStringLiteral("Interni Speciali"));
    launcher.AddPage(clock, QStringLiteral("Data e Ora"));
    launcher.AddPage(timers, QStringLiteral("Timer"));
    launcher.AddPage(numbering, QStringLiteral("Numerazione Gruppi/Linee"));
    if (printer)
        launcher.AddPage(printer->Page(), QStringLiteral("Stampante/Log"));

    // Shown only: the numbers of the general call, the groups and the private line.
    for (int position = 0; position < 8; ++position)
        numbering.SetPncNumber(model.GetPncNumberText(23 + position), position);
    // The loop above fills positions 0 to 7 from entries 23 to 30; the private line is entry 32,
    // so entry 31 is passed over and this cannot simply become a ninth round.
    numbering.SetPrivateLineNumber(model.GetPncNumberText(32));
    // Both lists are in place before the roles are bound further down, and neither is bound
    // itself.
    special.SetExtensionList(model.GetExtensionNumberList());
    special.SetGroupList(model.GetGroupNumberList(0));

    // Bound in the order they are written back. A value the session does not hold
    // reaches its page as not known (NotKnown.h).
    launcher.BindParam(
        17, [&](const QString &v) { numbering.SetSeizureCode(v); }, [&] { return numbering.GetSeizureCode(); });
    launcher.BindParam(
        5, [&](const QString &v) { numbering.SetFlashDuration(v); }, [&] { return numbering.GetFlashDuration(); });
    launcher.BindParam(
        3,
        [&](const QString &v) {
            // This page takes a number and not a text, so a masked value needs its own case:
            // tested for a leading "1" alone, it would read as switched off. An empty text gives
            // 0. FlagText makes the way back.
            clock.SetDaylightSaving(NotKnown::IsMasked(v) ? NotKnown::kFlag : v.startsWith(u'1'));
        },
        [&] { return NotKnown::FlagText(clock.GetDaylightSaving()); });
    // The printer's bindings stand here and not at the end because their place sets when they are
    // written: after parameter 3 and before parameter 0.
    if (printer) {
        printer->SetExtensionList(model.GetExtensionNumberList());
        // Bound whole because the log mode covers several fields: one not known is stored only
        // when none of its fields is left open.
        launcher.BindParamWhole(
            29, [&](const QString &v) { printer->SetLogMode(v); }, [&] { return printer->GetLogMode(); });
        launcher.BindParam(126, [&](const QString &v) { printer->SetPrintLastDigits(v); },
                           [&] { return printer->GetPrintLastDigits(); });
    }
    launcher.BindParam(0, [&](const QString &v) { general.SetMusicOnHold(v); }, [&] { return general.GetMusicOnHold(); });
    launcher.BindParam(52, [&](const QString &v) { general.SetDisaMode(v); }, [&] { return general.GetDisaMode(); });
    launcher.BindParam(38, [&](const QString &v) { general.SetPagingMode(v); }, [&] { return general.GetPagingMode(); });
    // The international prefix is converted both ways like the hot line of the features sheet; the
    // own area prefix after it passes as it stands.
    launcher.BindParam(2, [&](const QString &v) { general.SetInternationalPrefix(v); },
                       [&] { return general.GetInternationalPrefix(); }, CSheetLauncher::DisplayForm,
                       CSheetLauncher::PabxForm);
    launcher.BindParam(1, [&](const QString &v) { general.SetOwnAreaPrefix(v); },
                       [&] { return general.GetOwnAreaPrefix(); });
    launcher.BindParam(
        116, [&](const QString &v) { general.SetMainPassword(v); }, [&] { return general.GetMainPassword(); });

    // Binds a parameter that holds a reference while its page edits a number. On loading,
    // referenceToNumber looks the entry up; on storing, numberToReference searches the plan for
    // the number typed, and nullopt keeps an unknown one out of the model.
    const auto role = [&](int n, const std::function<void(const QString &)> &set, const std::function<QString()> &get) {
        launcher.BindParam(n, set, get, referenceToNumber, numberToReference);
    };
    role(25, [&](const QString &v) { special.SetFax(v); }, [&] { return special.GetFax(); });
    // Parameters 26, 27 and 28 for the intercom extensions 0 to 2. The lambdas are still called
    // when the loop is over, so k is captured by value; a reference to it would dangle by then.
    for (int k = 0; k < 3; ++k)
        role(26 + k, [&, k](const QString &v) { special.SetIntercomExtension(v, k); },
             [&, k] { return special.GetIntercomExtension(k); });
    role(24, [&](const QString &v) { special.SetVoiceMail(v); }, [&] { return special.GetVoiceMail(); });
    role(21, [&](const QString &v) { special.SetOperator(v); }, [&] { return special.GetOperator(); });
    role(23, [&](const QString &v) { special.SetWarnExtension(v); }, [&] { return special.GetWarnExtension(); });
    // A switch and not a reference to an extension, so it is bound directly and not through role.
    launcher.BindParam(22, [&](const QString &v) { special.SetOperatorActive(v); },
                       [&] { return special.GetOperatorActive(); });

    launcher.BindParam(18, [&](const QString &v) { timers.SetParkingTimer(v); }, [&] { return timers.GetParkingTimer(); });
    launcher.BindParam(19, [&](const QString &v) { timers.SetDisaTimer1(v); }, [&] { return timers.GetDisaTimer1(); });
    launcher.BindParam(20, [&](const QString &v) { timers.SetDisaTimer2(v); }, [&] { return timers.GetDisaTimer2(); });
    launcher.BindParam(
        237, [&](const QString &v) { timers.SetLineCallTimer(v); }, [&] { return timers.GetLineCallTimer(); });
    // Group g has its name in parameter 167 + g, so group 0 is 167 and group 2 is 169. As with k
    // above, g must be captured by value.
    for (int g = 0; g < CPageNumeriGruppi::kGroups; ++g)
        launcher.BindParam(
            167 + g, [&, g](const QString &v) { numbering.SetGroupName(v, g); },
            [&, g] { return numbering.GetGroupName(g); });

    // Kept and not returned at once, because the receiver has to be taken back after a cancelled
    // sheet as well; only the refresh depends on IDOK.
    const int result = launcher.Run();
    if (result == platform::IDOK)
        refreshExtensions(); // the special roles set the extensions' icons
    // The clock page took the server's replies while the sheet was open.
    takeBackReceiver();
    return result;
}

} // namespace net
