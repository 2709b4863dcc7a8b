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
    const QString prefix = CLocale::Tr(QStringLiteral("Programmazione interno n° ")).trimmed();
    QString caption = name.isEmpty() ? QStringLiteral("%1 %2 ").arg(prefix, number)
                                     : QStringLiteral("%1 %2 (%3) ").arg(prefix, number, name);
    if (!extension.IsPresent())
        caption += CLocale::Tr(QStringLiteral("[Dispositivo non presente]"));
    return caption;
}
} // namespace

int CConfigEditors::OnExtensionSheet(int n)
{
    CConfigModel &model = theConfigModel();
    if (n < 0 || n >= model.GetExtensionCount())
        return platform::IDCANCEL;
    CInternoData e = model.GetInterno(n);
    const QString number = CConfigModel::DecodeDialString(model.GetPncNumberText(11 + n));
    CSheetLauncher launcher(CSheetLauncher::Translated{extensionSheetCaption(e, number)}, m_mainWindow);
    CPageImpostazioniDerivato general;
    CPageClassiDerivato classes;
    CPagePrestazioniDerivato features;
    CPAgeGruppiDerivato groups;
    launcher.AddPage(general, QStringLiteral("Generale"));
    launcher.AddPage(classes, QStringLiteral("Assegnazione alle Classi di abilitazione"));
    launcher.AddPage(features, QStringLiteral("Prestazioni"));
    launcher.AddPage(groups, QStringLiteral("Gruppi di chiamata"));

    general.SetNumber(number);
    // What the session does not hold (neither received nor the user's) shows as not known.
    const auto notKnown = [&model](const CProgParam &item) { return model.IsValueUnknown(item.Code(), item.Index()); };
    using G = CPageImpostazioniDerivato;
    general.SetNotKnown((notKnown(e.GetName()) ? G::Name : 0) | (notKnown(e.GetSecondaryPassword()) ? G::Password : 0)
                        | (notKnown(e.GetSupplementaryParams()) ? G::Supplementary : 0)
                        | (notKnown(e.GetAlarmClock()) ? G::Alarm : 0));
    // A value still not known is never stored.
    const auto known = [](const QString &v) { return !v.contains(G::kNotKnown); };
    features.SetOwnNumber(number);
    features.SetExtensionList(model.GetExtensionNumberList());

    // Bound in the order they are written back.
    launcher.Bind([&] { classes.SetClasses(e.GetClass().GetValueText()); }, [&] { return classes.GetClasses(); },
                  [&](const QString &v) { e.SetClass(v); });
    launcher.Bind([&] { classes.SetLines(CPageClassiDerivato::Outgoing, e.GetOutgoingLines().GetValueText()); },
                  [&] { return classes.GetLines(CPageClassiDerivato::Outgoing); },
                  [&](const QString &v) { e.SetOutgoingLines(v); });
    launcher.Bind([&] { classes.SetLines(CPageClassiDerivato::Incoming, e.GetIncomingLines().GetValueText()); },
                  [&] { return classes.GetLines(CPageClassiDerivato::Incoming); },
                  [&](const QString &v) { e.SetIncomingLines(v); });
    launcher.Bind([&] { classes.SetLines(CPageClassiDerivato::Pickup, e.GetPickupForAbsent().GetValueText()); },
                  [&] { return classes.GetLines(CPageClassiDerivato::Pickup); },
                  [&](const QString &v) { e.SetPickupForAbsent(v); });
    launcher.Bind([&] { general.SetSupplementary(e.GetSupplementaryParams().GetValueText()); },
                  [&] { return general.GetSupplementary(); },
                  [&](const QString &v) {
                      if (known(v))
                          e.SetSupplementaryParams(v);
                  });
    launcher.Bind(
        [&] {
            CProgParamIndexed password = e.GetSecondaryPassword();
            general.SetPassword(password.GetValueText(), password.GetPasswordLevel());
        },
        [&] { return general.GetPassword(); }, [&](const QString &v) { e.SetSecondaryPassword(v); });
    launcher.Bind([&] { general.SetName(e.GetName().GetValueText()); }, [&] { return general.GetName(); },
                  [&](const QString &v) { e.SetName(v); });
    launcher.Bind([&] { general.SetAlarm(e.GetAlarmClock().GetValue()); }, [&] { return general.GetAlarm(); },
                  [&](const QString &v) {
                      if (known(v))
                          e.SetAlarmClock(v);
                  });
    using D = CPagePrestazioniDerivato;
    // The record takes a target as the extension's number and keeps its reference.
    const auto setDivert = [&](bool (CInternoData::*set)(QString &), const QString &value) {
        QString number = CConfigModel::DecodeDialString(value);
        (e.*set)(number);
    };
    launcher.Bind([&] { features.SetDiversion(D::Immediate, e.GetDivertImmediate().GetValueText()); },
                  [&] { return features.GetDiversion(D::Immediate); },
                  [&](const QString &v) { setDivert(&CInternoData::SetDivertImmediate, v); });
    launcher.Bind([&] { features.SetDiversion(D::Timed, e.GetDivertTimed().GetValueText()); },
                  [&] { return features.GetDiversion(D::Timed); },
                  [&](const QString &v) { setDivert(&CInternoData::SetDivertTimed, v); });
    launcher.Bind([&] { features.SetDiversion(D::Busy, e.GetDivertBusy().GetValueText()); },
                  [&] { return features.GetDiversion(D::Busy); },
                  [&](const QString &v) { setDivert(&CInternoData::SetDivertBusy, v); });
    launcher.Bind([&] { features.SetExternalNumber(e.GetExternalDivertNumber().GetValueText()); },
                  [&] { return features.GetExternalNumber(); },
                  [&](const QString &v) { e.SetExternalDivertNumber(v); });
    launcher.Bind([&] { features.SetExternalNote(e.GetExternalDivertNote().GetValueText()); },
                  [&] { return features.GetExternalNote(); }, [&](const QString &v) { e.SetExternalDivertNote(v); });
    launcher.Bind([&] { features.SetExternalLine(e.GetExternalDivert().GetValueText()); },
                  [&] { return features.GetExternalLine(); }, [&](const QString &v) { e.SetExternalDivert(v); });
    launcher.Bind([&] { features.SetDndSetting(e.GetDndSetting().GetValueText()); },
                  [&] { return features.GetDndSetting(); }, [&](const QString &v) { e.SetDndSetting(v); });
    launcher.Bind([&] { features.SetDndActive(e.GetDndActive().GetBoolValue()); },
                  [&] { return QString::number(features.GetDndActive()); },
                  [&](const QString &v) { e.SetDndActive(v == QStringLiteral("1")); });
    launcher.Bind([&] { groups.SetGroups(e.GetGroups().GetValueText()); }, [&] { return groups.GetGroups(); },
                  [&](const QString &v) { e.SetGroups(v); });

    const int result = launcher.Run();
    if (result != platform::IDOK)
        return result;
    if (launcher.StoredCount() > 0)
        model.SetInterno(e, n);
    refreshExtensions(); // a changed name shows at once
    return result;
}

} // namespace net
