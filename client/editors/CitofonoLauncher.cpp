// Command 1008, "Impostazioni Citofono": the intercom dialog over a copy of the
// intercom section and general parameter 16; after "Conferma" the changed values
// go into the copy, parameter 16 into the model, and the copy back into the model.
#include "client/editors/CitofonoDlg.h"
#include "client/editors/ConfigEditors.h"
#include "client/editors/DialogSupport.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"

namespace net {

int CConfigEditors::OnCitofonoDialog()
{
    CConfigModel &model = theConfigModel();
    CCitofonoData intercom = model.GetCitofono();
    CCitofonoDlg dlg(m_mainWindow);
    DialogSupport::ValueBindings values;
    CCitofonoDlg *d = &dlg;
    CCitofonoData *c = &intercom;
    // Handed over, and written back, in this order; a value the section refuses
    // leaves its item as it was. A value the session does not hold is handed masked
    // (NotKnown.h) and shows as not known; each is one field.
    values.Bind(
        c->GetFollowMeNumber(), [=](const QString &v) { d->SetNumber(v); }, [=] { return d->GetNumber(); },
        [=](const QString &v) { c->SetFollowMeNumber(v); });
    values.Bind(
        c->GetFollowMeNote(), [=](const QString &v) { d->SetNote(v); }, [=] { return d->GetNote(); },
        [=](const QString &v) { c->SetFollowMeNote(v); });
    values.Bind(
        c->GetFollowMeEnable(), [=](const QString &v) { d->SetLine(v); }, [=] { return d->GetLine(); },
        [=](const QString &v) { c->SetFollowMeEnable(v); });
    values.Bind(
        c->GetFollowMeRing(), [=](const QString &v) { d->SetBell(NotKnown::IsMasked(v) ? 0 : quint8(v.toInt())); },
        [=] { return QString::number(d->GetBell()); },
        [=](const QString &v) { c->SetFollowMeRing(quint8(v.toInt())); });
    values.Bind(
        c->GetCallDuration(), [=](const QString &v) { d->SetDuration(v); }, [=] { return d->GetDuration(); },
        [=](const QString &v) {
            QString seconds = v;
            c->SetCallDuration(seconds);
        });
    for (int selector : {1, 4})
        values.Bind(
            c->GetRelayMode(quint8(selector)), [=](const QString &v) { d->SetRelayMode(selector, v); },
            [=] { return d->GetRelayMode(selector); }, [=](const QString &v) { c->SetRelayMode(v, quint8(selector)); });
    for (int i = 0; i < 3; ++i)
        values.Bind(
            c->GetRelayTimer(i), [=](const QString &v) { d->SetTimer(i, v); }, [=] { return d->GetTimer(i); },
            [=](const QString &v) { c->SetRelayTimer(v, i); });
    values.Bind(
        model.GetParam(16), [=](const QString &v) { d->SetWaitMessage(v); }, [=] { return d->GetWaitMessage(); },
        [&model](const QString &v) { model.SetParam(16, v); });

    const int result = dlg.DoModal();
    if (result == platform::IDOK && values.StoreChanged() > 0)
        model.SetCitofono(intercom);
    return result;
}

} // namespace net
