// The line sheet (commands 1025 to 1027): everything the exchange keeps for one
// external line, all of it general parameters.
#include "client/editors/ConfigEditors.h"
#include "client/editors/PageAccessoLinea.h"
#include "client/editors/PageBlackListLine.h"
#include "client/editors/PageChiamataSequenziale.h"
#include "client/editors/PageDISA.h"
#include "client/editors/PageRoutingAutomatico.h"
#include "client/editors/SheetLauncher.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"

namespace net {

namespace {
// The caption: "Programmazione linea 2 (n° 72)", and a mark for a missing board.
QString lineSheetCaption(int line)
{
    CConfigModel &model = theConfigModel();
    // Numbering entries 33 to 35 belong to the three lines, so line index 1 reads entry 34.
    const QString code = CConfigModel::DecodeDialString(model.GetPncNumberText(33 + line));
    QString caption = QStringLiteral("%1 %2 (n° %3)  ")
                          .arg(CLocale::Tr(QStringLiteral("Programmazione linea ")).trimmed())
                          .arg(line + 1)
                          .arg(code);
    // A missing board only adds the mark; the sheet still opens and its values can be edited.
    if (!model.IsLinePresent(line))
        caption += CLocale::Tr(QStringLiteral("[Dispositivo non presente]"));
    return caption;
}
} // namespace

int CConfigEditors::OnLineSheet(int i)
{
    if (i < 0 || i > 2)
        return platform::IDCANCEL;
    CConfigModel &model = theConfigModel();
    // The caption is put together from parts that are already translated, so it is passed as
    // Translated.
    CSheetLauncher launcher(CSheetLauncher::Translated{lineSheetCaption(i)}, m_mainWindow);
    // The bound functions hold references to these pages, so the pages must stay alive until Run
    // has returned.
    CPageAccessoLinea access;
    CPageDISA disa;
    CPageBlackListLine blackList;
    CPageRoutingAutomatico routing;
    CPageChiamataSequenziale sequential;
    launcher.AddPage(access, QStringLiteral("Abilitazioni"));
    launcher.AddPage(disa, QStringLiteral("Disa"));
    launcher.AddPage(blackList, QStringLiteral("Black list linea"));
    launcher.AddPage(routing, QStringLiteral("Routing Lirna Cell"));
    launcher.AddPage(sequential, QStringLiteral("Chiamata Sequenziale"));

    // The code is handed to the page but not bound, so the launcher does not write it back.
    access.SetLineCode(model.GetPncNumberText(33 + i));
    // Bound in the order they are written back. A value the session does not hold
    // reaches its page as not known (NotKnown.h); one of several fields goes only whole.
    launcher.BindParamWhole(
        238 + i, [&](const QString &v) { access.SetLineParams(v); }, [&] { return access.GetLineParams(); });
    for (int p = 0; p < CPageDISA::kPeriods; ++p)
        launcher.BindParamWhole(
            271 + 4 * i + p, [&, p](const QString &v) { disa.SetMessages(p, v); },
            [&, p] { return disa.GetMessages(p); });
    launcher.BindParam(283 + i, [&](const QString &v) { disa.SetJolly(v); }, [&] { return disa.GetJolly(); });
    launcher.BindParam(286 + i, [&](const QString &v) { disa.SetRings(v); }, [&] { return disa.GetRings(); });
    for (int k = 0; k < CPageBlackListLine::kNumbers; ++k)
        launcher.BindParam(241 + 10 * i + k, [&, k](const QString &v) { blackList.SetNumber(k, v); },
                           [&, k] { return blackList.GetNumber(k); });
    for (int g = 0; g < CPageChiamataSequenziale::kGroups; ++g)
        for (int s = 0; s < CPageChiamataSequenziale::kSteps; ++s) {
            const int n = 6 * i + 3 * g + s;
            launcher.BindParamWhole(
                79 + n, [&, g, s](const QString &v) { sequential.SetStepSet(g, s, v); },
                [&, g, s] { return sequential.GetStepSet(g, s); });
            launcher.BindParam(97 + n, [&, g, s](const QString &v) { sequential.SetRingCount(g, s, v); },
                               [&, g, s] { return sequential.GetRingCount(g, s); });
        }
    launcher.BindParamWhole(
        70 + i, [&](const QString &v) { routing.SetRouting(v); }, [&] { return routing.GetRouting(); });
    launcher.BindParam(73 + 2 * i, [&](const QString &v) { routing.SetPrefix1(v); },
                       [&] { return routing.GetPrefix1(); });
    launcher.BindParam(74 + 2 * i, [&](const QString &v) { routing.SetPrefix2(v); },
                       [&] { return routing.GetPrefix2(); });
    return launcher.Run();
}

} // namespace net
