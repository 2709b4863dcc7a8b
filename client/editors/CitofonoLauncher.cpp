// Command 1008, "Impostazioni Citofono": the intercom dialog over a copy of the
// intercom section and general parameter 16; after "Conferma" the changed values
// go into the copy, parameter 16 into the model, and the copy back into the model.
#include "client/editors/CitofonoDlg.h"
#include "client/editors/ConfigEditors.h"
#include "client/editors/DialogSupport.h"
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
    // leaves its item as it was.
    values.Bind([=] { d->SetNumber(c->GetFollowMeNumber().GetValueText()); }, [=] { return d->GetNumber(); },
                [=](const QString &v) { c->SetFollowMeNumber(v); });
    values.Bind([=] { d->SetNote(c->GetFollowMeNote().GetValueText()); }, [=] { return d->GetNote(); },
                [=](const QString &v) { c->SetFollowMeNote(v); });
    values.Bind([=] { d->SetLine(c->GetFollowMeEnable().GetValueText()); }, [=] { return d->GetLine(); },
                [=](const QString &v) { c->SetFollowMeEnable(v); });
    values.Bind([=] { d->SetBell(c->GetFollowMeRing().GetByteValue()); },
                [=] { return QString::number(d->GetBell()); },
                [=](const QString &v) { c->SetFollowMeRing(quint8(v.toInt())); });
    values.Bind([=] { d->SetDuration(c->GetCallDuration().GetValueText()); }, [=] { return d->GetDuration(); },
                [=](const QString &v) {
                    QString seconds = v;
                    c->SetCallDuration(seconds);
                });
    for (int selector : {1, 4})
        values.Bind([=] { d->SetRelayMode(selector, c->GetRelayMode(quint8(selector)).GetValueText()); },
                    [=] { return d->GetRelayMode(selector); },
                    [=](const QString &v) { c->SetRelayMode(v, quint8(selector)); });
    for (int i = 0; i < 3; ++i)
        values.Bind([=] { d->SetTimer(i, c->GetRelayTimer(i).GetValueText()); }, [=] { return d->GetTimer(i); },
                    [=](const QString &v) { c->SetRelayTimer(v, i); });
    values.Bind([=, &model] { d->SetWaitMessage(model.GetParam(16).GetValue()); }, [=] { return d->GetWaitMessage(); },
                [&model](const QString &v) { model.SetParam(16, v); });

    const int result = dlg.DoModal();
    if (result == platform::IDOK && values.StoreChanged() > 0)
        model.SetCitofono(intercom);
    return result;
}

} // namespace net
