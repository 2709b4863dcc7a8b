// Command 1013, "Numeri telefonici": the exchange's lists of special numbers on
// seven tabs, general parameters written back after "Conferma" when changed.
#include "client/editors/BlackList.h"
#include "client/editors/ConfigEditors.h"
#include "client/editors/NotKnown.h"
#include "client/editors/PageCodiciCitofonici.h"
#include "client/editors/PageNumTelegestione.h"
#include "client/editors/SheetLauncher.h"

namespace net {

// Builds the sheet from pages that are locals of this method: kinds first, then tabs, then one
// setter and getter pair for each parameter, and last the run. The bindings hold references to
// these pages, so neither they nor the launcher may be used after the method returns.
int CConfigEditors::OnNumeriTelefoniciSheet()
{
    using K = CPageNumTelegestione;
    CSheetLauncher launcher(QStringLiteral("Numeri telefonici"), m_mainWindow);
    K management, emergency, relays, fax, activation;
    CBlackList blackList;
    CPageCodiciCitofonici codes;
    // One page class serves five of the seven tabs; the kind tells them apart.
    management.SetKind(K::Telemanagement);
    emergency.SetKind(K::Emergency);
    relays.SetKind(K::RelayRemote);
    fax.SetKind(K::Fax);
    activation.SetKind(K::RelayActivation);
    launcher.AddPage(management, QStringLiteral("Telegestione"));
    launcher.AddPage(emergency, QStringLiteral("Emergenza"));
    launcher.AddPage(relays, QStringLiteral("Tel. relay + room remoto"));
    launcher.AddPage(fax, QStringLiteral("Riconoscimento fax"));
    launcher.AddPage(blackList, QStringLiteral("Black list"));
    launcher.AddPage(activation, QStringLiteral("Numeri per attivazione relè"));
    launcher.AddPage(codes, QStringLiteral("Codici citofonici"));

    // Bound in the order they are written back.
    const auto numbers = [&](K &page, int first) {
        // A list takes consecutive parameters, slot i being first + i: slot 2 of the list from 137
        // is 139. The index is captured by value because each binding must keep its own slot after
        // the loop has moved on.
        for (int i = 0; i < K::kSlots; ++i)
            launcher.BindParam(first + i, [&page, i](const QString &v) { page.SetNumber(i, v); },
                               [&page, i] { return page.GetNumber(i); });
    };
    // The reference captured here is to the page's own member, not to a local of this lambda. A
    // mark is read as kFlag and written as a mark again, so an unknown switch left alone comes
    // back unchanged.
    const auto active = [&](int n, int &state) {
        launcher.BindParam(
            n, [&state](const QString &v) { state = NotKnown::Flag(v); },
            [&state] { return NotKnown::FlagText(state); });
    };
    numbers(management, 137);
    numbers(emergency, 127);
    numbers(relays, 174);
    active(204, relays.m_active);
    numbers(fax, 184);
    active(205, fax.m_active);
    active(206, blackList.m_active);
    // Each number is followed by its own mask, ten parameters further on: 147, 157, 148, 158 and
    // so on. Both use slot i, which ties a mask to its number.
    for (int i = 0; i < CBlackList::kSlots; ++i) {
        launcher.BindParam(147 + i, [&blackList, i](const QString &v) { blackList.SetNumber(i, v); },
                           [&blackList, i] { return blackList.GetNumber(i); });
        // Which extensions a number is barred for: one switch each, stored only whole.
        launcher.BindParamWhole(
            157 + i, [&blackList, i](const QString &v) { blackList.SetMask(i, v); },
            [&blackList, i] { return blackList.GetMask(i); });
    }
    numbers(activation, 194);
    // This page is addressed by the parameter number itself, 8 to 12, not by a slot from 0.
    for (int n = 8; n <= 12; ++n)
        launcher.BindParam(n, [&codes, n](const QString &v) { codes.SetCode(n, v); },
                           [&codes, n] { return codes.GetCode(n); });
    return launcher.Run();
}

} // namespace net
