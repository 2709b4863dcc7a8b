// The features sheet, "Prestazioni" (command 1002): day and night service, call
// transfer and voice-mail notice over a private line, the hot line.
#include "client/editors/ConfigEditors.h"
#include "client/editors/PageAltre.h"
#include "client/editors/PageLineaPrivata.h"
#include "client/editors/PageSerNotte.h"
#include "client/editors/SheetLauncher.h"
#include "model/ConfigModel.h"

namespace net {

// Runs the features sheet with the model's parameters bound by number, with no record copied first
// and none handed back at the end. The night service command is the one value bound by hand: the
// model holds it as a number, while bindings exchange texts, so it becomes a text on the way from
// the page and a number again when stored.
int CConfigEditors::OnFeaturesSheet()
{
    CConfigModel &model = theConfigModel();
    CSheetLauncher launcher(QStringLiteral("Prestazioni"), m_mainWindow);
    // Captured by reference in the bindings below, so the pages must outlive Run.
    CPageSerNotte night;
    CPageLineaPrivata privateLine;
    CPageAltre other;
    launcher.AddPage(night, QStringLiteral("Servizio notte"));
    launcher.AddPage(privateLine, QStringLiteral("Linea privata"));
    launcher.AddPage(other, QStringLiteral("Varie"));

    // Bound in the order they are written back.
    launcher.Bind([&] { night.SetCommandState(model.GetNightServiceCommand()); },
                  [&] { return QString::number(night.GetCommandState()); },
                  [&](const QString &v) { model.SetNightServiceCommand(v.toInt()); });
    launcher.BindParam(34, [&](const QString &v) { night.SetShortCode(v); }, [&] { return night.GetShortCode(); });
    launcher.BindParam(30, [&](const QString &v) { night.SetMode(v); }, [&] { return night.GetMode(); });
    launcher.BindParam(31, [&](const QString &v) { night.SetNightActive(v); }, [&] { return night.GetNightActive(); });
    // The order of the calls decides the order of writing, not the parameter number: 33 goes
    // before 32, and further down 14 goes before 4. Sorting these lines by number would change it.
    launcher.BindParam(33, [&](const QString &v) { night.SetWeekdayTimes(v); },
                       [&] { return night.GetWeekdayTimes(); });
    launcher.BindParam(32, [&](const QString &v) { night.SetWeekendTimes(v); },
                       [&] { return night.GetWeekendTimes(); });
    // The page holds two parallel sets: the notice has its line in 14, its number in 15 and its
    // note in 121; the transfer has them in 4, 6 and 123. The bindings alternate between the two,
    // so check the number against the setter when changing one.
    launcher.BindParam(14, [&](const QString &v) { privateLine.SetNoticeLine(v); },
                       [&] { return privateLine.GetNoticeLine(); });
    launcher.BindParam(4, [&](const QString &v) { privateLine.SetTransferLine(v); },
                       [&] { return privateLine.GetTransferLine(); });
    launcher.BindParam(15, [&](const QString &v) { privateLine.SetNoticeNumber(v); },
                       [&] { return privateLine.GetNoticeNumber(); });
    launcher.BindParam(6, [&](const QString &v) { privateLine.SetTransferNumber(v); },
                       [&] { return privateLine.GetTransferNumber(); });
    launcher.BindParam(7, [&](const QString &v) { privateLine.SetRings(v); }, [&] { return privateLine.GetRings(); });
    launcher.BindParam(123, [&](const QString &v) { privateLine.SetTransferNote(v); },
                       [&] { return privateLine.GetTransferNote(); });
    launcher.BindParam(121, [&](const QString &v) { privateLine.SetNoticeNote(v); },
                       [&] { return privateLine.GetNoticeNote(); });
    // The one binding here with converters: the first turns the stored value into what the page
    // shows, the second turns the page's text back before it is stored.
    launcher.BindParam(13, [&](const QString &v) { other.SetHotLine(v); }, [&] { return other.GetHotLine(); },
                       CSheetLauncher::DisplayForm, CSheetLauncher::PabxForm);
    launcher.BindParam(122, [&](const QString &v) { other.SetHotLineNote(v); },
                       [&] { return other.GetHotLineNote(); });
    // The result goes back as it is; unlike the extension sheet, no refresh of the extensions
    // follows.
    return launcher.Run();
}

} // namespace net
