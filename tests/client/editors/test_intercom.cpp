// The intercom dialog over the real model: the follow-me line list, the relay lists
// by intercom interface, the call duration's check, parameter 16, OK and Cancel.
#include "EditorsFixture.h"
#include "client/editors/CitofonoDlg.h"
#include "client/editors/PageLineaPrivata.h"

#include <QCheckBox>
#include <QTest>

using namespace net;

using platform::IDCANCEL;
using platform::IDOK;
using D = CCitofonoDlg;

// Opens the intercom dialog on the global configuration model, works its controls from a callback
// while it is open, and compares the model before and after. A test first sets the hardware string
// and clears the modified flags, since both the flags and g_configModified are judged after the
// dialog closes. Intercom data lives in its own structure, apart from the numbered parameters; the
// wait message tick is the exception and goes to parameter 16. The tests therefore look at two
// lists, modifiedItems() and modifiedParams(). Text shown and text kept may differ, as with * and
// # in the follow-me number.
class Intercom : public EditorsWithFiles
{
protected:
    // The hardware string with every board and the intercom interface of the kind.
    static void interfaceKind(int kind, const char *lines = "111")
    {
        // The first three characters stand for the line boards and the one at index 17 for the
        // interface kind. Lines "101" with kind 2 give "1010111111111111120". Lines must be three
        // characters long, or index 17 would hit another position, and kind must be one digit.
        QByteArray value("1110111111111111100");
        value.replace(0, 3, lines);
        value[17] = char('0' + kind);
        hardware(value.constData());
        // Has to come after hardware(), so that a flag found later was set by the dialog and not
        // by this preparation.
        theConfigModel().SetAllModified(false);
        g_configModified = 0;
    }
    int runIntercom(const std::function<void(D &)> &fn)
    {
        return run<D>([this] { return editors->OnCitofonoDialog(); }, fn);
    }
    // Returned by value: a change made to the copy reaches the model when it is handed back with
    // SetCitofono().
    static CCitofonoData intercom() { return theConfigModel().GetCitofono(); }
    // Items of the intercom section marked modified, by code.
    static QStringList modifiedItems()
    {
        const CCitofonoData c = intercom();
        QStringList out;
        // Relay modes 2 and 3 are not in this list, so a change to them would go unseen here.
        for (const CProgParamValue &item :
             {c.GetFollowMeNote(), c.GetRelayTimer(0), c.GetRelayTimer(1), c.GetRelayTimer(2), c.GetRelayMode(1),
              c.GetRelayMode(4), c.GetCallDuration(), c.GetFollowMeEnable(), c.GetFollowMeNumber(), c.GetFollowMeRing()})
            if (item.IsModified())
                out << item.GetCode();
        // Sorted, so the expected lists depend on the codes and not on the order above; digits
        // come before letters, which puts "NSCITO" after "582".
        out.sort();
        return out;
    }
};

// Kind 0 means no interface, yet the lists are filled and OK works. Both modified lists and the
// global flag are checked, because a flag could be set even where the value stayed the same.
TEST_F(Intercom, WithoutAnInterfaceItStillOpensAndConfirmedUnchangedWritesNothing)
{
    interfaceKind(0);
    const int result = runIntercom([&](D &d) {
        EXPECT_EQ(d.windowTitle(), "Impostazioni interfaccia citofonica [Dispositivo non presente]");
        EXPECT_EQ(listItems(d.GetDlgItem(D::IDC_ACTUATOR1)), QStringList({"Stabile Attiva/Disattiva", "Temporizzato 800/1600 ms"}));
        const QStringList four = listItems(d.GetDlgItem(D::IDC_ACTUATOR4));
        ASSERT_EQ(four.size(), 11);
        // In this eleven-item list the timed entries start at position 2, so the position is the
        // seconds plus one: 2 is one second, 10 is nine.
        EXPECT_EQ(four[2], "Temporizzato 1 secondo");
        EXPECT_EQ(four[10], "Temporizzato 9 secondi");
        EXPECT_EQ(listItems(d.GetDlgItem(D::IDC_BELL)), QStringList({"Campanello 1", "Campanello 2", "Campanello 3"}));
        EXPECT_EQ(d.GetDlgItemText(D::IDC_DURATION), "10");
        EXPECT_FALSE(d.GetDlgItem(D::IDC_LINE)->isEnabled()) << "no number";
        EXPECT_EQ(d.GetDlgItemText(D::IDC_LINE), "Nessuna");
        // The empty value is "Nessuna", "0" is the first free line, and "1" to "3" are the lines
        // themselves.
        EXPECT_EQ(d.LineValues(), QStringList({"", "0", "1", "2", "3"}));
        picture(d, "intercom-dialog");
        // Help leaves the dialog open, so OK can follow in the same callback.
        d.SendCommand(D::IDC_HELP);
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(helpPages, QStringList{"ImpostazioniInterfacciaCitofonica.html"});
    EXPECT_TRUE(modifiedItems().isEmpty());
    EXPECT_TRUE(modifiedParams().isEmpty());
    EXPECT_EQ(g_configModified, 0);
}

// A line may be left out for its kind or for its missing board, but the one currently chosen stays
// listed. The second half runs on the values the first half saved.
TEST_F(Intercom, TheFollowMeLineFollowsTheNumberAndTheLineKinds)
{
    interfaceKind(1, "101"); // line 2's board is missing
    CConfigModel &model = theConfigModel();
    CCitofonoData c = intercom();
    c.SetFollowMeEnable("2");
    c.SetFollowMeNumber("0A1");
    model.SetCitofono(c);
    // The fifth digit is the line's kind: 2 here makes it an intercom line and takes "3" off the
    // list, while 1, used further down, makes it private and keeps it.
    model.SetParam(240, "00012010"); // line 3 is an intercom line
    model.SetAllModified(false);
    runIntercom([&](D &d) {
        EXPECT_EQ(d.GetDlgItemText(D::IDC_NUMBER), "0*1");
        EXPECT_TRUE(d.GetDlgItem(D::IDC_LINE)->isEnabled());
        EXPECT_EQ(d.LineValues(), QStringList({"", "0", "1", "2"})) << "the absent line shown as it is the current one";
        EXPECT_EQ(d.GetDlgItemText(D::IDC_LINE), "Linea 2 (82)");
        auto *list = d.Item<CBitmapComboBox>(D::IDC_LINE);
        EXPECT_NE(list->ItemBitmap(2)->toImage(), list->ItemBitmap(3)->toImage()) << "present and absent pictures differ";
        picture(d, "intercom-dialog-follow-me");
        auto *number = d.Item<QLineEdit>(D::IDC_NUMBER);
        number->clear();
        EXPECT_FALSE(d.GetDlgItem(D::IDC_LINE)->isEnabled());
        number->setFocus();
        // Real key events are needed so that the field can refuse the x; setting the text from
        // code would pass by a validator.
        QTest::keyClicks(number, "3#x");
        EXPECT_EQ(number->text(), "3#");
        EXPECT_TRUE(d.GetDlgItem(D::IDC_LINE)->isEnabled());
        // Position 1 carries the value "0", which is why the enable item goes from "2" to "0"
        // below.
        choose(d.GetDlgItem(D::IDC_LINE), 1);
        type(d.GetDlgItem(D::IDC_NOTE), "Portineria");
        // Bells count from 1 and positions from 0, so position 2 is "Campanello 3" and is stored
        // as 3.
        choose(d.GetDlgItem(D::IDC_BELL), 2);
        d.Item<QCheckBox>(D::IDC_WAIT_MESSAGE)->setChecked(true);
        d.SendCommand(IDOK);
    });
    const CCitofonoData after = intercom();
    // The model keeps * as A and # as C: "0A1" was shown as "0*1", and "3#" comes back as "3C".
    EXPECT_EQ(after.GetFollowMeNumber().GetValueText(), "3C");
    EXPECT_EQ(after.GetFollowMeEnable().GetValueText(), "0");
    EXPECT_EQ(after.GetFollowMeNote().GetValueText(), "Portineria");
    EXPECT_EQ(after.GetFollowMeRing().GetByteValue(), 3);
    EXPECT_EQ(param(16), "1");
    // Four items for the four intercom fields changed: line, number, note and bell. Relays and
    // duration were confirmed as they stood and stay unmarked.
    EXPECT_EQ(modifiedItems(), QStringList({"580", "581", "582", "NSCITO"}));
    EXPECT_EQ(modifiedParams(), QList<int>{16});

    // Every line private or intercom: no "first free line"; an absent line that is
    // not the current one is left out.
    model.SetParam(238, "00011010");
    model.SetParam(239, "00011010");
    model.SetParam(240, "00011010");
    runIntercom([&](D &d) {
        EXPECT_EQ(d.LineValues(), QStringList({"", "1", "3"}));
        // The model still holds "0" from the first round, a value the list no longer has, so the
        // display falls back to the empty entry.
        EXPECT_EQ(d.GetDlgItemText(D::IDC_LINE), "Nessuna") << "the first free line is not offered";
        d.SendCommand(IDCANCEL);
    });
}

// The same position in "Attuatore 4" means different things by kind. Position 1 is a mode of its
// own for kind 1, but two seconds for kind 2, whose list has the nine timed entries alone.
TEST_F(Intercom, RelaysAreOfferedAndTakenByInterfaceKind)
{
    const struct {
        int kind;
        int actuator4;          // position chosen in "Attuatore 4"
        const char *suffix;
        // Expected after OK. The timers are relay timers 0 to 2 joined by commas; "Attuatore 4" is
        // the last. For kind 0, position 5 is four seconds, so "5,3,7" becomes "5,3,4" and the
        // mode becomes "3".
        const char *mode4, *timers;
        int four;               // items of "Attuatore 4"
        bool busFixed;
    } rows[] = {
        {0, 5, " [Dispositivo non presente]", "3", "5,3,4", 11, false},
        {1, 1, " [4+n]", "2", "5,3,7", 11, false},
        {2, 1, " [1+n]", "1", "5,3,2", 9, false},
        // A bus times its relays itself: its fixed second is shown, the stored timers stay.
        {3, 0, " [Dulex]", "1", "5,3,7", 1, true},
        {4, 0, " [Dorvox]", "1", "5,3,7", 1, true},
    };
    for (const auto &row : rows) {
        // The model keeps what the previous row saved, so the kind, timers and mode are set afresh
        // for each row.
        interfaceKind(row.kind);
        CCitofonoData c = intercom();
        const char *const timers[] = {"5", "3", "7"};
        for (int i = 0; i < 3; ++i)
            c.SetRelayTimer(timers[i], i);
        // Modes are numbered like the actuators, from 1, while timers count from 0: "Attuatore 4"
        // has mode 4 and timer 2.
        c.SetRelayMode("1", 4);
        theConfigModel().SetCitofono(c);
        // Cleared once more after the timers and the mode are stored, or the bus rows below could
        // not expect an empty list.
        theConfigModel().SetAllModified(false);
        runIntercom([&](D &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Impostazioni interfaccia citofonica") + row.suffix);
            EXPECT_EQ(listItems(d.GetDlgItem(D::IDC_ACTUATOR4)).size(), row.four) << row.kind;
            EXPECT_EQ(d.GetDlgItem(D::IDC_ACTUATOR2)->isEnabled(), !row.busFixed) << row.kind;
            if (row.busFixed) {
                for (int id : {D::IDC_ACTUATOR2, D::IDC_ACTUATOR3, D::IDC_ACTUATOR4})
                    EXPECT_EQ(d.GetDlgItemText(id), "Temporizzato 1 secondo");
            }
            if (row.kind == 2)
                picture(d, "intercom-dialog-1n");
            choose(d.GetDlgItem(D::IDC_ACTUATOR4), row.actuator4);
            d.SendCommand(IDOK);
        });
        const CCitofonoData after = intercom();
        EXPECT_EQ(after.GetRelayMode(4).GetValueText(), row.mode4) << row.kind;
        EXPECT_EQ(QStringList({after.GetRelayTimer(0).GetValueText(), after.GetRelayTimer(1).GetValueText(),
                               after.GetRelayTimer(2).GetValueText()})
                      .join(','),
                  row.timers)
            << row.kind;
        if (row.busFixed) {
            EXPECT_TRUE(modifiedItems().isEmpty()) << row.kind << ": confirmed unchanged, nothing to send";
        }
    }
}

// The check runs on OK and keeps the dialog open. Both limits belong to the range.
TEST_F(Intercom, ADurationOutsideZeroToSixtyIsRefused)
{
    interfaceKind(1);
    const int result = runIntercom([&](D &d) {
        // A valid change made beside the bad duration: relay mode 1 is among the modified items,
        // so a partial save before the check would show up after Cancel.
        choose(d.GetDlgItem(D::IDC_ACTUATOR1), 1);
        type(d.GetDlgItem(D::IDC_DURATION), "75");
        d.SendCommand(IDOK);
        EXPECT_EQ(d.Result(), 0) << "stays open";
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList{"La durata della chiamata citofonica deve avere un valore compreso tra 0 e 60"});
        EXPECT_EQ(testsupport::messageBoxes().value(0).title, "Messaggio per l'utente");
        EXPECT_EQ(d.GetDlgItemText(D::IDC_DURATION), "10") << "the model's duration again";
        d.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(modifiedItems().isEmpty()) << "Cancel leaves the model";
    EXPECT_EQ(g_configModified, 0);
    // Both values differ from what the model holds at that moment, 10 and then 60, so each round
    // proves a real write.
    for (const char *seconds : {"60", "0"}) {
        runIntercom([&](D &d) {
            type(d.GetDlgItem(D::IDC_DURATION), seconds);
            d.SendCommand(IDOK);
            EXPECT_EQ(d.Result(), IDOK) << seconds;
        });
        EXPECT_EQ(intercom().GetCallDuration().GetValueText(), seconds);
    }
}

// The box can show two states, but the parameter may hold other text. OK must not turn "7" into
// "0" just because the box is unticked.
TEST_F(Intercom, AWaitMessageValueOtherThanZeroOrOneShowsUnticked)
{
    interfaceKind(1);
    theConfigModel().SetParam(16, "7");
    theConfigModel().SetAllModified(false);
    runIntercom([&](D &d) {
        EXPECT_FALSE(d.Item<QCheckBox>(D::IDC_WAIT_MESSAGE)->isChecked());
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(param(16), "7") << "confirmed without a change";
    runIntercom([&](D &d) {
        // Ticked and unticked again, the box ends as it began. The end state decides, not the fact
        // that it was touched.
        d.Item<QCheckBox>(D::IDC_WAIT_MESSAGE)->setChecked(true);
        d.Item<QCheckBox>(D::IDC_WAIT_MESSAGE)->setChecked(false);
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(param(16), "7");
}

TEST_F(Intercom, AccessLevelsDisableWhatTheLoginMayNotChange)
{
    interfaceKind(1);
    CCitofonoData c = intercom();
    // Without a number the line list is disabled whatever the login, and the first column could
    // not tell the levels apart.
    c.SetFollowMeNumber("12");
    c.SetAllModified(false);
    theConfigModel().SetCitofono(c);
    const struct {
        int level;
        // One character per control in the order given, 1 for enabled. Level 3 may change the line
        // and the bell but not the rest.
        const char *enabled; // line, bell, number, note, duration, four actuators, wait message
    } rows[] = {{1, "0000000000"}, {2, "1111111111"}, {3, "1100000000"}};
    for (const auto &row : rows) {
        theConfigModel().SetAccessLevel(row.level);
        runIntercom([&](D &d) {
            EXPECT_EQ(enabled(d, {D::IDC_LINE, D::IDC_BELL, D::IDC_NUMBER, D::IDC_NOTE, D::IDC_DURATION, D::IDC_ACTUATOR1,
                                  D::IDC_ACTUATOR2, D::IDC_ACTUATOR3, D::IDC_ACTUATOR4, D::IDC_WAIT_MESSAGE}),
                      row.enabled)
                << row.level;
            if (row.level == 3)
                picture(d, "intercom-dialog-level3");
            d.SendCommand(IDOK);
        });
    }
    EXPECT_TRUE(modifiedItems().isEmpty());
}

// Pictures 346 to 350 are one set: the intercom dialog and the features sheet show
// the same picture for the same id, and each id the lamp or block it stands for.
TEST_F(Intercom, LinePicturesAreOneSetByIdAcrossTheEditors)
{
    interfaceKind(1, "110"); // line 3's board is missing
    theConfigModel().SetParam(239, "00011010"); // line 2 private
    theConfigModel().SetShowAllDevices(1);
    QMap<int, QImage> intercomPictures;
    runIntercom([&](D &d) {
        auto *list = d.Item<CBitmapComboBox>(D::IDC_LINE);
        const QStringList values = d.LineValues();
        ASSERT_EQ(values, QStringList({"", "0", "1", "2", "3"}));
        for (int i = 0; i < values.size(); ++i) {
            const int id = values[i].isEmpty() ? 348 : values[i] == u"0" ? 350 : values[i] == u"3" ? 349 : 347;
            intercomPictures.insert(id, list->ItemBitmap(i)->toImage());
        }
        d.SendCommand(IDCANCEL);
    });
    QMap<int, QImage> featurePictures;
    run<CCustomPropertysheet>([this] { return editors->OnFeaturesSheet(); }, [&](CCustomPropertysheet &sheet) {
        auto *page = show<CPageLineaPrivata>(sheet, 1);
        ASSERT_NE(page, nullptr);
        auto *list = page->Item<CBitmapComboBox>(CPageLineaPrivata::IDC_TRANSFER_LINE);
        const QList<int> ids = page->TransferLines().ListedBitmaps();
        // The ids come in list order, so index i also finds the picture. 346 appears here but not
        // in the intercom dialog.
        ASSERT_EQ(ids, QList<int>({348, 350, 346, 347, 349}));
        for (int i = 0; i < ids.size(); ++i)
            featurePictures.insert(ids[i], list->ItemBitmap(i)->toImage());
        sheet.SendCommand(IDCANCEL);
    });
    // The setting belongs to the global model, so it is switched off again once both lists are
    // read.
    theConfigModel().SetShowAllDevices(0);

    for (int id : intercomPictures.keys())
        EXPECT_TRUE(intercomPictures[id] == featurePictures[id]) << id;
    // The colour of what is drawn, and whether it reaches into the corner (a block)
    // or leaves it free (a round lamp).
    const auto look = [](const QImage &picture) {
        // One format with an alpha channel, so the transparency tests below work whatever format
        // the pixmap gave.
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        qint64 r = 0, g = 0, b = 0, n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > 200) {
                    r += c.red(), g += c.green(), b += c.blue(), ++n;
                }
        // Avoids dividing by zero for a fully transparent picture; "empty" matches no expected
        // text, so the check fails readably.
        if (n == 0)
            return QStringLiteral("empty");
        r /= n, g /= n, b /= n;
        // Works on the mean colour. Green needs a smaller lead over blue than over red: (40, 160,
        // 120) is green, as 160 exceeds 100 and 150. A spread below 30, such as (120, 130, 125),
        // is grey.
        const QString colour = r > g + 60 && r > b + 60 ? QStringLiteral("red")
                               : g > r + 60 && g > b + 30 ? QStringLiteral("green")
                               : qMax(r, qMax(g, b)) - qMin(r, qMin(g, b)) < 30 ? QStringLiteral("grey")
                                                                                : QStringLiteral("other");
        // A round lamp leaves the pixel near the corner transparent, a block covers it.
        const bool corner = image.pixelColor(2, 2).alpha() > 128;
        return colour + (corner ? QStringLiteral(" block") : QStringLiteral(" lamp"));
    };
    const QMap<int, QString> meaning = {
        {346, "red lamp"}, {347, "green lamp"}, {348, "red block"}, {349, "grey lamp"}, {350, "green block"}};
    for (auto it = meaning.begin(); it != meaning.end(); ++it)
        EXPECT_EQ(look(featurePictures[it.key()]), it.value()) << it.key();
}
