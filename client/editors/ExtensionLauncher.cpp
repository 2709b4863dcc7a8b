// The extension sheet (commands 1028 to 1039): everything the exchange keeps for one
// extension, over a copy of its record.
#include "client/editors/ConfigEditors.h"
#include "client/editors/PageClassiDerivato.h"
#include "client/editors/PageGruppiDerivato.h"
#include "client/editors/PageImpostazioniDerivato.h"
#include "client/editors/PagePrestazioniDerivato.h"
#include "client/editors/SheetLauncher.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"

namespace net {

namespace {
// "Programmazione interno n° 41 (Mario) ", and a mark for a missing board.
QString extensionSheetCaption(const CInternoData &extension, const QString &number)
{
    const QString name = extension.GetName().GetStringValue();
    // The lookup needs the key with its closing space; trimming comes after it, as the patterns
    // below bring their own spaces.
    const QString prefix = CLocale::Tr(QStringLiteral("Programmazione interno n° ")).trimmed();
    // One arg call with all the texts replaces the markers in a single pass, so a name that itself
    // holds "%1" is shown as it is. The closing space parts the caption from the mark added below.
    QString caption = name.isEmpty() ? QStringLiteral("%1 %2 ").arg(prefix, number)
                                     : QStringLiteral("%1 %2 (%3) ").arg(prefix, number, name);
    if (!extension.IsPresent())
        caption += CLocale::Tr(QStringLiteral("[Dispositivo non presente]"));
    return caption;
}
} // namespace

// Runs the sheet for extension n, counted from 0. The pages speak in texts: each binding pairs a
// getter of the record with a page setter, a page getter and a setter of the record. Those setters
// work on the local e, and the model gets the result in one piece at the end.
int CConfigEditors::OnExtensionSheet(int n)
{
    CConfigModel &model = theConfigModel();
    // An index out of range ends like a cancelled sheet, before a page is built or the model is
    // read for it.
    if (n < 0 || n >= model.GetExtensionCount())
        return platform::IDCANCEL;
    CInternoData e = model.GetInterno(n);
    // Extension n has entry 11 + n of the numbering plan: extension 0 reads entry 11, extension 3
    // entry 14.
    const QString number = CConfigModel::DecodeDialString(model.GetPncNumberText(11 + n));
    // Passed as Translated because the caption is put together from a translated prefix, the
    // number and the name, and no table could hold it as a key.
    CSheetLauncher launcher(CSheetLauncher::Translated{extensionSheetCaption(e, number)}, m_mainWindow);
    // The pages and e are captured by reference in the bindings below, so they have to live in
    // this function until Run has returned.
    CPageImpostazioniDerivato general;
    CPageClassiDerivato classes;
    CPagePrestazioniDerivato features;
    CPAgeGruppiDerivato groups;
    launcher.AddPage(general, QStringLiteral("Generale"));
    launcher.AddPage(classes, QStringLiteral("Assegnazione alle Classi di abilitazione"));
    launcher.AddPage(features, QStringLiteral("Prestazioni"));
    launcher.AddPage(groups, QStringLiteral("Gruppi di chiamata"));

    // Handed to the pages for their own use and not bound, so nothing here is read back into the
    // record.
    general.SetNumber(number);
    features.SetOwnNumber(number);
    features.SetExtensionList(model.GetExtensionNumberList());

    // Bound in the order they are written back. A value the session does not hold
    // reaches its page as not known (NotKnown.h); one of several fields goes only whole.
    launcher.BindWhole(
        e.GetClass(), [&](const QString &v) { classes.SetClasses(v); }, [&] { return classes.GetClasses(); },
        [&](const QString &v) { e.SetClass(v); });
    // The three line sets share one setter and one getter of the page, told apart by the selector.
    // Both lambdas of a binding must name the same one, or the page would load one set and give
    // back another.
    launcher.BindWhole(
        e.GetOutgoingLines(), [&](const QString &v) { classes.SetLines(CPageClassiDerivato::Outgoing, v); },
        [&] { return classes.GetLines(CPageClassiDerivato::Outgoing); },
        [&](const QString &v) { e.SetOutgoingLines(v); });
    launcher.BindWhole(
        e.GetIncomingLines(), [&](const QString &v) { classes.SetLines(CPageClassiDerivato::Incoming, v); },
        [&] { return classes.GetLines(CPageClassiDerivato::Incoming); },
        [&](const QString &v) { e.SetIncomingLines(v); });
    launcher.BindWhole(
        e.GetPickupForAbsent(), [&](const QString &v) { classes.SetLines(CPageClassiDerivato::Pickup, v); },
        [&] { return classes.GetLines(CPageClassiDerivato::Pickup); },
        [&](const QString &v) { e.SetPickupForAbsent(v); });
    // The order of the bindings is not that of the pages: the general page comes first in the
    // sheet, but its values follow those of the classes page.
    launcher.BindWhole(
        e.GetSupplementaryParams(), [&](const QString &v) { general.SetSupplementary(v); },
        [&] { return general.GetSupplementary(); }, [&](const QString &v) { e.SetSupplementaryParams(v); });
    // The page receives the item's password level beside the text; only the text comes back.
    launcher.Bind(
        e.GetSecondaryPassword(),
        [&](const QString &v) { general.SetPassword(v, e.GetSecondaryPassword().GetPasswordLevel()); },
        [&] { return general.GetPassword(); }, [&](const QString &v) { e.SetSecondaryPassword(v); });
    launcher.Bind(
        e.GetName(), [&](const QString &v) { general.SetName(v); }, [&] { return general.GetName(); },
        [&](const QString &v) { e.SetName(v); });
    launcher.Bind(
        e.GetAlarmClock(), [&](const QString &v) { general.SetAlarm(v); }, [&] { return general.GetAlarm(); },
        [&](const QString &v) { e.SetAlarmClock(v); });
    using D = CPagePrestazioniDerivato;
    // The record takes a target as the extension's number and keeps its reference.
    const auto setDivert = [&](bool (CInternoData::*set)(QString &), const QString &value) {
        // The record's setters take a non-const reference and may rewrite their argument, so they
        // work on this local and not on the bound value. It hides the sheet's own number of the
        // same name.
        QString number = CConfigModel::DecodeDialString(value);
        (e.*set)(number);
    };
    // In this binding and the next two, the selector D and the member pointer name the same kind
    // of diversion in three places; a new kind needs all three to agree.
    launcher.Bind(
        e.GetDivertImmediate(), [&](const QString &v) { features.SetDiversion(D::Immediate, v); },
        [&] { return features.GetDiversion(D::Immediate); },
        [&](const QString &v) { setDivert(&CInternoData::SetDivertImmediate, v); });
    launcher.Bind(
        e.GetDivertTimed(), [&](const QString &v) { features.SetDiversion(D::Timed, v); },
        [&] { return features.GetDiversion(D::Timed); },
        [&](const QString &v) { setDivert(&CInternoData::SetDivertTimed, v); });
    launcher.Bind(
        e.GetDivertBusy(), [&](const QString &v) { features.SetDiversion(D::Busy, v); },
        [&] { return features.GetDiversion(D::Busy); },
        [&](const QString &v) { setDivert(&CInternoData::SetDivertBusy, v); });
    // Number, note and line of the external diversion are bound one by one, so each is written by
    // its own setter and a new note does not carry the number along.
    launcher.Bind(
        e.GetExternalDivertNumber(), [&](const QString &v) { features.SetExternalNumber(v); },
        [&] { return features.GetExternalNumber(); }, [&](const QString &v) { e.SetExternalDivertNumber(v); });
    launcher.Bind(
        e.GetExternalDivertNote(), [&](const QString &v) { features.SetExternalNote(v); },
        [&] { return features.GetExternalNote(); }, [&](const QString &v) { e.SetExternalDivertNote(v); });
    launcher.Bind(
        e.GetExternalDivert(), [&](const QString &v) { features.SetExternalLine(v); },
        [&] { return features.GetExternalLine(); }, [&](const QString &v) { e.SetExternalDivert(v); });
    launcher.BindWhole(
        e.GetDndSetting(), [&](const QString &v) { features.SetDndSetting(v); },
        [&] { return features.GetDndSetting(); }, [&](const QString &v) { e.SetDndSetting(v); });
    // The page gives a text while the record takes a bool: "1" switches it on, any other text, an
    // empty one included, switches it off.
    launcher.Bind(
        e.GetDndActive(), [&](const QString &v) { features.SetDndActive(v); }, [&] { return features.GetDndActive(); },
        [&](const QString &v) { e.SetDndActive(v == QStringLiteral("1")); });
    launcher.BindWhole(
        e.GetGroups(), [&](const QString &v) { groups.SetGroups(v); }, [&] { return groups.GetGroups(); },
        [&](const QString &v) { e.SetGroups(v); });

    const int result = launcher.Run();
    // Leaving here drops e with whatever was set in it; the model still holds the record as it
    // was.
    if (result != platform::IDOK)
        return result;
    // A sheet confirmed without a stored value does not write the record again.
    if (launcher.StoredCount() > 0)
        model.SetInterno(e, n);
    refreshExtensions(); // a changed name shows at once
    return result;
}

} // namespace net
