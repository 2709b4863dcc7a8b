// What the editor pages do beyond plain fields: record selectors, value labels with
// the scroll bar, choices by tapping, passwords, number lists, the clock and relay
// checks and the data-image files.
#include "tests/handheld/windows/Fixture.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/ImageFiles.h"
#include "handheld/windows/LinePages.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/UnreadableFile.h"
#include "tests/common/UserInput.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QTimeEdit>

#include <cstring>

using namespace handheld;

using namespace pages;

namespace {

TEST_F(PocketprogWindow, ExtensionsKeepEditsAcrossPagesAndCheckPasswords)
{
    ASSERT_NO_FATAL_FAILURE(menu(ID_EXTENSIONS));
    EXPECT_EQ(text(ids::ext::Number), QStringLiteral("41"));
    EXPECT_EQ(item<QLineEdit>(ids::ext::Password)->echoMode(), QLineEdit::Password);
    type(ids::ext::Name, QStringLiteral("Reception"));
    tap(ids::Tab1); // Join, and back
    EXPECT_EQ(text(ids::join::Number), QStringLiteral("41"));
    click(ids::Back);
    EXPECT_EQ(text(ids::ext::Name), QStringLiteral("Reception"));
    EXPECT_EQ(bytes(img::extensionOffset(1) + 34, 10), (Bytes{'R', 'e', 'c', 'e', 'p', 't', 'i', 'o', 'n', 0}));

    // Switching records stores the one shown, without the password check.
    type(ids::ext::Password, QStringLiteral("12"));
    scroll(ids::ext::Scroll, 42);
    EXPECT_EQ(text(ids::ext::Number), QStringLiteral("42"));
    EXPECT_EQ(text(ids::ext::Name), QString());
    EXPECT_EQ(bytes(img::extensionOffset(1) + 2, 2), (Bytes{0x21, 0xFF}));
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    // Leaving names the first extension whose password is not four digits, though
    // another one is shown; the page change goes on and the values stay.
    image()[img::extensionOffset(6) + 2] = 0xFF;
    image()[img::extensionOffset(6) + 3] = 0xFF;
    type(ids::ext::Name, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(text(ids::ext::Name), QStringLiteral("ABCDEFGHIJKLMNOP"));
    click(ids::Back);
    EXPECT_EQ(slot(), SlotLogin);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Illegal Password, Extension 41"});
    EXPECT_EQ(testsupport::messageBoxes()[0].title, AppTitle());
    EXPECT_EQ(bytes(img::extensionOffset(2) + 34, 16), Bytes(std::begin("ABCDEFGHIJKLMNOP"), std::end("ABCDEFGHIJKLMNOP") - 1));
    img::PackDigits(QStringLiteral("0000"), image() + img::extensionOffset(1) + 2, 2);
    testsupport::clearMessageBoxes();
    ASSERT_NO_FATAL_FAILURE(menu(ID_EXTENSIONS));
    EXPECT_EQ(text(ids::ext::Number), QStringLiteral("42")); // the page keeps its record
    click(ids::Back);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Illegal Password, Extension 46"});
}

TEST_F(PocketprogWindow, ANameTakesOnlyWhatItsFileKeepsAndComesBackWhole)
{
    // The image and its file keep a name in Windows-1252: a paste holding a letter it
    // has no code for is refused, such a typed letter dropped.
    ASSERT_NO_FATAL_FAILURE(menu(ID_EXTENSIONS));
    auto *name = item<QLineEdit>(ids::ext::Name);
    clickOn(name);
    ASSERT_TRUE(name->hasFocus());
    ASSERT_NO_FATAL_FAILURE(userinput::expectWindows1252Rule(name));

    const QString kept = QStringLiteral("Città € «Nord»");
    userinput::paste(name, kept);
    click(ids::Back);
    EXPECT_EQ(bytes(img::extensionOffset(1) + 34, 15),
              Bytes(std::begin("Citt\xe0 \x80 \xabNord\xbb"), std::end("Citt\xe0 \x80 \xabNord\xbb")));
    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_SAVE));
    typeOver(ids::file::Name, QStringLiteral("nomi"));
    press(ids::file::Action);
    QFile saved(folder + "nomi.kpx");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains(QByteArray("Citt\xe0 \x80 \xabNord\xbb")));
    press(ids::Back);
    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_NEW));
    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_OPEN));
    typeOver(ids::file::Name, QStringLiteral("nomi"));
    press(ids::file::Action);
    ASSERT_NO_FATAL_FAILURE(menu(ID_EXTENSIONS));
    EXPECT_EQ(text(ids::ext::Name), kept);
    EXPECT_TRUE(QFile::remove(folder + "nomi.kpx")); // the folder is the next test's too
}

TEST_F(PocketprogWindow, ExtensionSubPagesEditTheChosenExtension)
{
    image()[img::kSystemBlock + 6] = 0x04; // extension 43 present
    ASSERT_NO_FATAL_FAILURE(menu(ID_EXTENSIONS));
    scroll(ids::ext::Scroll, 43);
    EXPECT_EQ(text(ids::ext::Presence), QStringLiteral("Present"));
    scroll(ids::ext::Scroll, 44);
    EXPECT_EQ(text(ids::ext::Presence), QStringLiteral("Absent"));
    uint8_t *rec = image() + img::extensionOffset(4);
    tap(ids::Tab1);
    EXPECT_EQ(text(ids::join::Number), QStringLiteral("44"));
    // "*" sets groups 1..7 with it.
    click(ids::join::GroupAll);
    for (int g = 0; g < 7; ++g)
        EXPECT_TRUE(checked(ids::join::Group1 + g));
    click(ids::join::GroupAll);
    for (int g = 0; g < 7; ++g)
        EXPECT_FALSE(checked(ids::join::Group1 + g));
    click(ids::join::Group1 + 2);
    check(ids::join::Outbound1 + 2, false);
    choose(ids::join::DoorNight, 4);
    tap(ids::Tab2);
    EXPECT_EQ(rec[12], 0x08);
    EXPECT_EQ(rec[10], 0x37);
    EXPECT_EQ(rec[9], 0x48);
    choose(ids::divert::Busy, 3); // extension 43
    choose(ids::divert::ExternalLine, 4);
    type(ids::divert::ExternalNumber, QStringLiteral("12345678901234567890123456789"));
    tap(ids::Tab3);
    EXPECT_EQ(rec[16], 0x30);
    EXPECT_EQ(rec[17], 0x40);
    EXPECT_EQ(Bytes(rec + 20, rec + 33), (Bytes{0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87, 0x09,
                                               0x21, 0x43, 0x65}));
    // Value labels: a tap selects one, the scroll bar then edits it.
    EXPECT_EQ(page()->SelectedValueLabel(), 0);
    tap(ids::functions::Minutes);
    EXPECT_TRUE(page()->IsHighlighted(ids::functions::Minutes));
    EXPECT_EQ(item<QScrollBar>(ids::functions::Scroll)->maximum(), 59);
    scroll(ids::functions::Scroll, 45);
    tap(ids::functions::Hour);
    EXPECT_FALSE(page()->IsHighlighted(ids::functions::Minutes));
    EXPECT_EQ(item<QScrollBar>(ids::functions::Scroll)->maximum(), 23);
    item<QScrollBar>(ids::functions::Scroll)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(text(ids::functions::Hour), QStringLiteral("2")); // a page step is a tenth of the range
    check(ids::functions::Alarm, true);
    check(ids::functions::DndBell1 + 1, true);
    snapshot("edited_Functions");
    click(ids::Back);
    EXPECT_EQ(rec[18], 2);
    EXPECT_EQ(rec[19], 45);
    EXPECT_EQ(rec[5], 0x3E);
    EXPECT_EQ(rec[13], 0x40);
}

TEST_F(PocketprogWindow, CodesKeepAnIllegalPasswordOutButStoreTheRest)
{
    ASSERT_NO_FATAL_FAILURE(menu(ID_CODES));
    EXPECT_EQ(item<QLineEdit>(ids::codes::Password)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(text(ids::codes::GeneralCall), QStringLiteral("40"));
    EXPECT_TRUE(item<QLineEdit>(ids::codes::GeneralCall)->isReadOnly());
    type(ids::codes::Password, QStringLiteral("123"));
    type(ids::codes::District, QStringLiteral("0471"));
    choose(ids::codes::EngageLine, 1);
    click(ids::Back);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Illegal Password."});
    const uint8_t *system = image() + img::kSystemBlock;
    EXPECT_EQ(img::UnpackDigits(system + 2, 4), QStringLiteral("0000"));
    EXPECT_EQ(bytes(img::kSystemBlock + 34, 2), (Bytes{0x40, 0x17}));
    EXPECT_EQ(system[23], 9);
    testsupport::clearMessageBoxes();
    ASSERT_NO_FATAL_FAILURE(menu(ID_CODES));
    type(ids::codes::Password, QStringLiteral("4826"));
    click(ids::Back);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    EXPECT_EQ(img::UnpackDigits(system + 2, 4), QStringLiteral("4826"));
}

TEST_F(PocketprogWindow, TimesAndNightValueLabels)
{
    ASSERT_NO_FATAL_FAILURE(menu(ID_CODES));
    tap(ids::Tab2);
    ASSERT_EQ(slot(), SlotTimes);
    tap(ids::times::Parking);
    auto *bar = item<QScrollBar>(ids::times::Scroll);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 300);
    EXPECT_EQ(bar->value(), 90);
    scroll(ids::times::Scroll, 300);
    tap(ids::times::Disa1);
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->value(), 50);
    scroll(ids::times::Scroll, 1);
    choose(ids::times::FlashKey, 3);
    check(ids::times::Summer, false);
    snapshot("edited_Times");
    tap(ids::Tab3);
    EXPECT_EQ(bytes(img::kSystemBlock + 10, 4), (Bytes{0x2C, 0x01, 1, 25}));
    EXPECT_EQ(image()[img::kSystemBlock + 15], 4);
    EXPECT_EQ(image()[img::kSystemBlock + 16], 0x00);
    tap(ids::Tab2); // storing ended the selection
    EXPECT_EQ(page()->SelectedValueLabel(), 0);
    EXPECT_FALSE(page()->IsHighlighted(ids::times::Disa1));
    click(ids::Back);

    // Night: neither manual bit set shows "Night" and sets its bit.
    image()[img::kSystemBlock + 25] = 0x00;
    ASSERT_NO_FATAL_FAILURE(menu(ID_FUNCTIONS));
    click(ids::Next);
    ASSERT_EQ(slot(), SlotNight);
    EXPECT_TRUE(page()->IsHighlighted(ids::night::Night));
    EXPECT_FALSE(page()->IsHighlighted(ids::night::Day));
    EXPECT_EQ(image()[img::kSystemBlock + 25], 0x10);
    tap(ids::night::Day);
    EXPECT_TRUE(page()->IsHighlighted(ids::night::Day));
    choose(ids::night::Activation, 2);
    check(ids::night::SatSun, true);
    tap(ids::night::FirstTime + 6);
    EXPECT_EQ(item<QScrollBar>(ids::night::Scroll)->maximum(), 23);
    scroll(ids::night::Scroll, 22);
    tap(ids::night::FirstTime + 7);
    EXPECT_EQ(item<QScrollBar>(ids::night::Scroll)->maximum(), 59);
    scroll(ids::night::Scroll, 30);
    snapshot("edited_Night");
    click(ids::Back);
    EXPECT_EQ(image()[img::kSystemBlock + 25], 0x8A);
    EXPECT_EQ(bytes(img::kSystemBlock + 32, 2), (Bytes{22, 30}));
}

TEST_F(PocketprogWindow, HardwareShowsWhatTheExchangeReported)
{
    uint8_t *system = image() + img::kSystemBlock;
    system[6] = 0x81;
    system[7] = 0x08;
    system[8] = 0x04;
    const struct {
        uint8_t kind;
        const char *shown;
    } doors[] = {{1, "4+N"}, {2, "1+N"}, {0, "None"}, {4, "Dorvox"}};
    for (const auto &d : doors) {
        system[9] = d.kind;
        ASSERT_NO_FATAL_FAILURE(menu(ID_HARDWARE));
        EXPECT_EQ(text(ids::hardware::Door), QString::fromLatin1(d.shown));
        EXPECT_FALSE(item<QWidget>(ids::hardware::Door)->isEnabled());
        click(ids::Back);
    }
    ASSERT_NO_FATAL_FAILURE(menu(ID_HARDWARE));
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(checked(ids::hardware::Extension01 + n), n == 0 || n == 7 || n == 11) << n;
        EXPECT_FALSE(item<QWidget>(ids::hardware::Extension01 + n)->isEnabled());
    }
    EXPECT_EQ(checked(ids::hardware::Line01 + 2), true);
    EXPECT_EQ(checked(ids::hardware::Line01), false);
}

TEST_F(PocketprogWindow, ClassesAndServices)
{
    ASSERT_NO_FATAL_FAILURE(menu(ID_CLASSES));
    EXPECT_EQ(text(ids::classes::Number), QStringLiteral("0"));
    check(ids::classes::InDisa, true);
    scroll(ids::classes::Scroll, 4);
    EXPECT_EQ(image()[img::classOffset(0) + 2], 0x02); // stored when the record changed
    EXPECT_EQ(text(ids::classes::Number), QStringLiteral("4"));
    EXPECT_TRUE(checked(ids::classes::AllLoc));  // class 4: byte 3 = 3
    EXPECT_TRUE(checked(ids::classes::TableLoc));
    EXPECT_FALSE(checked(ids::classes::AllNat));
    EXPECT_TRUE(checked(ids::classes::TablePro)); // byte 4 = 2
    check(ids::classes::AllMob, true);
    check(ids::classes::Ringer3, true);
    snapshot("edited_Classes");
    click(ids::Back);
    EXPECT_EQ(bytes(img::classOffset(4) + 2, 4), (Bytes{7, 0x43, 2, 0x2F}));

    ASSERT_NO_FATAL_FAILURE(menu(ID_CODES));
    tap(ids::Tab3);
    choose(ids::services::Operator, 5);       // extension 45
    choose(ids::services::AnswerMachine, 12); // extension 52
    choose(ids::services::Pe3, 1);
    check(ids::services::InfoOn, true);
    click(ids::Back);
    EXPECT_EQ(image()[img::kSystemBlock + 18], 0xC5);
    EXPECT_EQ(image()[img::kSystemBlock + 21] & 0x0F, 1);
    EXPECT_EQ(image()[img::kSystemBlock + 16], 0x06);
}

TEST_F(PocketprogWindow, DoorphoneChoicesAndActuators)
{
    image()[img::kSystemBlock + 9] = 3;
    ASSERT_NO_FATAL_FAILURE(menu(ID_DOORPHONE));
    EXPECT_EQ(text(ids::doorphone::Presence), QStringLiteral("Present Dulex"));
    EXPECT_EQ(text(ids::doorphone::Actuators), QStringLiteral("Actuators"));
    EXPECT_TRUE(page()->IsHighlighted(ids::doorphone::Bell1));
    tap(ids::doorphone::Bell3);
    EXPECT_TRUE(page()->IsHighlighted(ids::doorphone::Bell3));
    EXPECT_FALSE(page()->IsHighlighted(ids::doorphone::Bell1));
    choose(ids::doorphone::Actuator1, 1); // 800/1600ms
    choose(ids::doorphone::Actuator2, 2); // 3 sec
    choose(ids::doorphone::Actuator3, 8); // 9 sec
    choose(ids::doorphone::Actuator4, 10); // 800/1600ms
    tap(ids::doorphone::CallTime);
    scroll(ids::doorphone::Scroll, 60);
    choose(ids::doorphone::Line, 4);
    check(ids::doorphone::Waiting, true);
    type(ids::doorphone::Number, QStringLiteral("3391"));
    snapshot("edited_Doorphone");
    click(ids::Back);
    EXPECT_EQ(bytes(img::kDoorBlock + 2, 9), (Bytes{60, 1, 0x3A, 0xA9, 3, 4, 0x33, 0x19, 0xFF}));
}

TEST_F(PocketprogWindow, LinesAndTheirSubPages)
{
    image()[img::kSystemBlock + 8] = 0x01;
    ASSERT_NO_FATAL_FAILURE(menu(ID_LINES));
    EXPECT_EQ(text(ids::lines::Number), QStringLiteral("1"));
    EXPECT_EQ(text(ids::lines::Presence), QStringLiteral("Present"));
    scroll(ids::lines::Scroll, 2);
    // An absent line still shows and stores all its fields.
    EXPECT_EQ(text(ids::lines::Presence), QStringLiteral("Absent"));
    check(ids::lines::FaxNight, true);
    check(ids::lines::DisaSatSun, true);
    choose(ids::lines::Mode, 1);
    choose(ids::lines::MsgFax, 2);
    click(ids::Next);
    ASSERT_EQ(slot(), SlotLinesDisa);
    EXPECT_EQ(text(ids::linesdisa::Number), QStringLiteral("2"));
    choose(ids::linesdisa::Rings, 0);
    choose(ids::linesdisa::NightSecond, 4);
    check(ids::linesdisa::Jolly, true);
    snapshot("edited_LinesDisa");
    click(ids::Next);
    ASSERT_EQ(slot(), SlotLinesBlack);
    EXPECT_EQ(text(ids::linesblack::Number), QStringLiteral("2"));
    type(ids::linesblack::Box0 + 1, QStringLiteral("0039347"));
    snapshot("edited_LinesBlack");
    click(ids::Back);
    EXPECT_EQ(slot(), SlotLines);
    EXPECT_EQ(bytes(img::lineOffset(2) + 2, 8), (Bytes{0x11, 0xC4, 0x03, 0x43, 0x03, 0x03, 1, 2}));
    // The blacklist of line 2 is list record 10.
    const uint8_t *list = image() + img::listOffset(10);
    EXPECT_EQ(Bytes(list, list + 4), (Bytes{'G', 10, 1, 0}));
    EXPECT_EQ(Bytes(list + 4 + 14, list + 4 + 18), (Bytes{0x00, 0x93, 0x43, 0xF7}));
}

TEST_F(PocketprogWindow, NumberListsKeepGapsAndTheirLimits)
{
    ASSERT_NO_FATAL_FAILURE(menu(ID_LISTS));
    EXPECT_EQ(text(ids::numlists::Name), QStringLiteral("Blacklist"));
    EXPECT_EQ(text(ids::numlists::Box0 + 2), QStringLiteral("199"));
    choose(ids::numlists::Select, 1);
    item<QComboBox>(ids::numlists::Select)->activated(1);
    ASSERT_EQ(static_cast<CPocketprogDlg7 *>(page())->List(), 2);
    EXPECT_EQ(text(ids::numlists::Number), QStringLiteral("2"));
    EXPECT_EQ(text(ids::numlists::Name), QStringLiteral("Remote Relays"));
    type(ids::numlists::Box0 + 3, QStringLiteral("0212345678"));
    type(ids::numlists::Box0 + 7, QStringLiteral("335"));
    check(ids::numlists::On, true);
    snapshot("edited_NumberLists");
    click(ids::Next);
    const uint8_t *list2 = image() + img::listOffset(2);
    EXPECT_EQ(Bytes(list2, list2 + 4), (Bytes{'G', 2, 2, 1}));
    EXPECT_EQ(list2[4 + 14 * 3], 0x20);
    EXPECT_EQ(list2[4 + 14 * 7], 0x33);
    EXPECT_EQ(list2[4], 0xFF);
    // "ON" only for lists 1..3; prefixes take four digits.
    struct Expect {
        int list;
        bool on;
        int digits;
    };
    for (const Expect e : {Expect{3, true, 26}, Expect{4, false, 26}, Expect{5, false, 26}, Expect{6, false, 4},
                           Expect{7, false, 4}, Expect{8, false, 4}, Expect{1, true, 26}}) {
        SCOPED_TRACE(e.list);
        EXPECT_EQ(text(ids::numlists::Number), QString::number(e.list));
        EXPECT_EQ(item<QWidget>(ids::numlists::On)->isVisible(), e.on);
        EXPECT_EQ(item<QLineEdit>(ids::numlists::Box0)->maxLength(), e.digits);
        if (e.list == 6) {
            type(ids::numlists::Box0, QStringLiteral("047123"));
            EXPECT_EQ(text(ids::numlists::Box0), QStringLiteral("0471"));
        }
        click(ids::Next); // after list 8, list 1
    }
    EXPECT_EQ(bytes(img::listOffset(6) + 2, 4), (Bytes{1, 0, 0x40, 0x17}));
}

TEST_F(PocketprogWindow, ClockAndRelayNeedTheLink)
{
    ASSERT_NO_FATAL_FAILURE(menu(ID_DATEHOUR));
    auto *date = item<QDateEdit>(ids::clock::Date);
    EXPECT_EQ(date->date(), QDate(2000, 1, 1));
    EXPECT_EQ(item<QTimeEdit>(ids::clock::Time)->displayFormat(), QStringLiteral("HH:mm"));
    date->setDate(QDate(2012, 3, 4));
    EXPECT_EQ(date->date(), QDate(2012, 3, 4));
    date->setDate(QDate(2150, 6, 7)); // the exchange keeps years 2000..2099
    EXPECT_EQ(date->date(), QDate(2000, 6, 7));
    item<QTimeEdit>(ids::clock::Time)->setTime(QTime(17, 45));
    click(ids::clock::Write);
    click(ids::clock::Read);
    EXPECT_EQ(testsupport::messageBoxTexts(), (QStringList{"No Connection!", "No Connection!"}));
    EXPECT_EQ(app->Engine().requestBits, 0u);
    click(ids::Back);
    EXPECT_EQ(bytes(img::kDateBlock + 2, 5), (Bytes{0, 6, 7, 17, 45}));

    testsupport::clearMessageBoxes();
    ASSERT_NO_FATAL_FAILURE(menu(ID_RELAYS));
    click(ids::relay::Relay2);
    click(ids::relay::Relay4);
    EXPECT_FALSE(checked(ids::relay::Relay2)); // one relay at a time
    EXPECT_TRUE(checked(ids::relay::Relay4));
    click(ids::relay::Test);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"No Connection!"});
    snapshot("edited_Relay");
}

// The name typed for Save is the name that opens and deletes the file, picked and
// typed as the user does.
TEST_F(PocketprogWindow, WhatSaveWroteOpenAndDeleteFindByTheSameName)
{
    image()[img::kDoorBlock + 2] = 33;
    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_SAVE));
    typeOver(ids::file::Name, QStringLiteral("cliente1"));
    press(ids::file::Action);
    ASSERT_TRUE(QFile::exists(folder + "cliente1.kpx"));
    press(ids::Back);
    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_NEW));
    ASSERT_EQ(image()[img::kDoorBlock + 2], 10);

    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_OPEN));
    typeOver(ids::file::Name, QStringLiteral("cliente1"));
    press(ids::file::Action);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << testsupport::messageBoxTexts().join(" | ").toStdString();
    EXPECT_EQ(slot(), SlotLogin);
    EXPECT_EQ(image()[img::kDoorBlock + 2], 33);

    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_DELETE));
    typeOver(ids::file::Name, QStringLiteral("cliente1"));
    press(ids::file::Action);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Delete ?"});
    EXPECT_FALSE(QFile::exists(folder + "cliente1.kpx"));
}

// A name typed for Open that is a FIFO or an oversized file is refused at once.
TEST_F(PocketprogWindow, OnlyARegularFileOfAnImagesSizeOpens)
{
    image()[img::kDoorBlock + 2] = 33;
    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_SAVE));
    typeOver(ids::file::Name, QStringLiteral("cliente1"));
    press(ids::file::Action);
    press(ids::Back);
    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_NEW));
    ASSERT_EQ(image()[img::kDoorBlock + 2], 10);
    testsupport::FifoWatch fifo(folder + "pipe.kpx");
    ASSERT_TRUE(fifo.Made());
    QFile big(folder + "big.kpx");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(1 << 30)); // sparse
    big.close();

    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_OPEN));
    for (const char *name : {"pipe", "big"}) {
        testsupport::clearMessageBoxes();
        typeOver(ids::file::Name, QString::fromLatin1(name));
        press(ids::file::Action);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Invalid Data File!"}) << name;
        EXPECT_EQ(slot(), SlotFile);
        EXPECT_EQ(image()[img::kDoorBlock + 2], 10);
    }
    EXPECT_FALSE(fifo.OpenedForReading()) << "refused before open(), which would wait for a writer";
    // A good file the user may not read: the system's reason is said.
    ASSERT_TRUE(QFile::copy(folder + "cliente1.kpx", folder + "chiuso.kpx"));
    {
        testsupport::UnreadableFile unreadable(folder + "chiuso.kpx");
        testsupport::clearMessageBoxes();
        typeOver(ids::file::Name, QStringLiteral("chiuso"));
        press(ids::file::Action);
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList{QStringLiteral("Cannot open file chiuso.kpx: %1!").arg(unreadable.Reason())});
        EXPECT_EQ(image()[img::kDoorBlock + 2], 10);
    }
    testsupport::clearMessageBoxes();
    typeOver(ids::file::Name, QStringLiteral("cliente1"));
    press(ids::file::Action);
    EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    EXPECT_EQ(slot(), SlotLogin);
    EXPECT_EQ(image()[img::kDoorBlock + 2], 33);
    QFile::remove(folder + "big.kpx");
    QFile::remove(folder + "chiuso.kpx");
    QFile::remove(folder + "cliente1.kpx");
}

// A file whose password its page would refuse is refused as it is opened, the
// image untouched; a district code shorter than its field is no password and opens.
TEST_F(PocketprogWindow, AFileWithAPasswordItsPageRefusesDoesNotOpen)
{
    const struct {
        const char *name;
        int offset; // in the image
        uint8_t low, high;
        bool opens;
    } cases[] = {
        {"system12", img::kSystemBlock + 2, 0x21, 0xFF, false},
        {"systemnone", img::kSystemBlock + 2, 0xFF, 0xFF, false},
        {"system123", img::kSystemBlock + 2, 0x21, 0xF3, false},
        {"ext41one", img::extensionOffset(1) + 2, 0xF1, 0xFF, false},
        {"ext52none", img::extensionOffset(12) + 2, 0xFF, 0xFF, false},
        {"ext47three", img::extensionOffset(7) + 2, 0x87, 0xF6, false},
        {"system9876", img::kSystemBlock + 2, 0x89, 0x67, true},
        {"ext52four", img::extensionOffset(12) + 2, 0x10, 0x32, true},
        {"district12", img::kSystemBlock + 34, 0x21, 0xFF, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t saved[img::kImageSize];
        std::memcpy(saved, image(), sizeof saved);
        saved[img::kDoorBlock + 2] = 33;
        saved[c.offset] = c.low;
        saved[c.offset + 1] = c.high;
        QFile f(folder + c.name + ".kpx");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(img::ImageToFileBytes(saved));
        f.close();

        ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_NEW));
        const Bytes before = bytes(0, img::kImageSize);
        testsupport::clearMessageBoxes();
        ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_OPEN));
        typeOver(ids::file::Name, QString::fromLatin1(c.name));
        press(ids::file::Action);
        if (c.opens) {
            EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty())
                << testsupport::messageBoxTexts().join(" | ").toStdString();
            EXPECT_EQ(bytes(c.offset, 2), (Bytes{c.low, c.high}));
            EXPECT_EQ(image()[img::kDoorBlock + 2], 33);
        } else {
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Invalid Data File!"});
            EXPECT_EQ(bytes(0, img::kImageSize), before);
        }
        while (slot() != SlotLogin)
            press(ids::Back);
        EXPECT_TRUE(QFile::remove(folder + c.name + ".kpx")); // the folder is the next test's too
    }
}

// Save over a file asks first, whether its name was typed or filled by a tap on the
// list: "No" keeps the file as it was, "Yes" replaces it.
TEST_F(PocketprogWindow, SaveOverAFileAsksBeforeReplacingIt)
{
    const struct {
        const char *name;
        bool tapTheList;
        int answer;
    } cases[] = {
        {"typed, No", false, platform::IDNO},
        {"tapped, No", true, platform::IDNO},
        {"typed, Yes", false, platform::IDYES},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearMessageBoxes();
        image()[img::kDoorBlock + 2] = 33;
        ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_SAVE));
        typeOver(ids::file::Name, QStringLiteral("office"));
        press(ids::file::Action);
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty()) << "a new file is saved without a question";
        QFile saved(folder + "office.kpx");
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray before = saved.readAll();
        saved.close();
        ASSERT_EQ(before.at(img::kFileDoor + 2), 33);

        image()[img::kDoorBlock + 2] = 44; // another exchange's image on screen
        typeOver(ids::file::Name, QStringLiteral("somethingelse"));
        if (c.tapTheList) {
            auto *list = item<QListWidget>(ids::file::List);
            ASSERT_EQ(list->count(), 1);
            // The name typed is asked about; No drops it for the file tapped.
            testsupport::answerMessageBoxes({platform::IDNO});
            clickOn(list->viewport(), list->visualItemRect(list->item(0)).center());
            ASSERT_EQ(text(ids::file::Name), QStringLiteral("office.kpx"));
            ASSERT_EQ(testsupport::messageBoxTexts(),
                      QStringList{"The name \"somethingelse\" was typed here and not used. Save it before another "
                                  "file is shown? (No: the name typed is dropped. Cancel: it stays.)"});
            testsupport::clearMessageBoxes();
        } else {
            typeOver(ids::file::Name, QStringLiteral("office"));
        }
        testsupport::answerMessageBoxes({c.answer});
        press(ids::file::Action);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"File office.kpx already exists. Replace it?"});
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll().at(img::kFileDoor + 2), c.answer == platform::IDYES ? 44 : 33);
        saved.close();
        EXPECT_EQ(img::ListImageFiles(folder), QStringList{"office.kpx"});
        press(ids::Back);
        EXPECT_TRUE(QFile::remove(folder + "office.kpx")); // the folder is the next test's too
    }
}

TEST_F(PocketprogWindow, FilesAreSavedListedOpenedAndDeleted)
{
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_SAVE));
    ASSERT_EQ(slot(), SlotFile);
    EXPECT_EQ(text(ids::file::Action), QStringLiteral("Save"));
    click(ids::file::Action);
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"Please Enter a file name!"});
    std::memcpy(image() + img::extensionOffset(3) + 34, "Magazzino", 9);
    type(ids::file::Name, QStringLiteral("site"));
    click(ids::file::Action);
    EXPECT_EQ(QFileInfo(folder + "site.kpx").size(), img::kImageFileSize);
    type(ids::file::Name, QStringLiteral("Other.KPX"));
    click(ids::file::Action);
    auto *list = item<QListWidget>(ids::file::List);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Other.KPX"));
    snapshot("edited_File");
    click(ids::Back);

    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_NEW));
    EXPECT_EQ(image()[img::extensionOffset(3) + 34], 0);
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_OPEN));
    EXPECT_EQ(text(ids::file::Action), QStringLiteral("Open"));
    list = item<QListWidget>(ids::file::List);
    list->setCurrentRow(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(ids::file::Name), QStringLiteral("site.kpx"));
    click(ids::file::Action);
    EXPECT_EQ(slot(), SlotLogin); // back on the main page
    EXPECT_EQ(bytes(img::extensionOffset(3) + 34, 9), Bytes(std::begin("Magazzino"), std::end("Magazzino") - 1));

    testsupport::clearMessageBoxes();
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_DELETE));
    EXPECT_EQ(text(ids::file::Action), QStringLiteral("Delete"));
    type(ids::file::Name, QString());
    click(ids::file::Action);
    item<QListWidget>(ids::file::List)->setCurrentRow(1);
    QCoreApplication::processEvents();
    testsupport::answerMessageBoxes({platform::IDCANCEL});
    click(ids::file::Action);
    EXPECT_TRUE(QFile::exists(folder + "site.kpx"));
    click(ids::file::Action);
    EXPECT_FALSE(QFile::exists(folder + "site.kpx"));
    EXPECT_EQ(text(ids::file::Name), QString());
    EXPECT_EQ(item<QListWidget>(ids::file::List)->count(), 1);
    EXPECT_EQ(testsupport::messageBoxTexts(), (QStringList{"Please Select a File First!", "Delete ?", "Delete ?"}));
    click(ids::Back);

    // File > Reset deletes every data image after its confirmation.
    const QStringList left = img::ListImageFiles(folder);
    ASSERT_EQ(left.size(), 1);
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDCANCEL, platform::IDOK});
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_RESET));
    EXPECT_TRUE(QFile::exists(folder + "Other.KPX") || QFile::exists(folder + "Other.kpx"));
    ASSERT_NO_FATAL_FAILURE(menu(ID_FILE_RESET));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList(2, "Delete All Files!\n\n1 data file: " + left[0]));
    EXPECT_TRUE(img::ListImageFiles(folder).isEmpty());
}

// File > Reset says how many images it deletes and names the first few; Enter on it
// deletes nothing. OK deletes the images it named, not one saved while it asked.
TEST_F(PocketprogWindow, ResetNamesTheImagesAndEnterDeletesNothing)
{
    const auto saveAs = [&](const QString &name) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(img::ImageToFileBytes(image())), img::kImageFileSize);
    };
    const struct {
        QStringList files;
        QString asked;
    } cases[] = {
        {{"office.kpx", "site2.kpx"}, "Delete All Files!\n\n2 data files: office.kpx, site2.kpx"},
        {{"a.kpx", "b.kpx", "c.kpx", "d.kpx", "e.kpx", "f.kpx"},
         "Delete All Files!\n\n6 data files: a.kpx, b.kpx, c.kpx, d.kpx and 2 more"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        for (const QString &name : c.files)
            ASSERT_NO_FATAL_FAILURE(saveAs(name));
        testsupport::clearMessageBoxes();
        {
            const testsupport::AnswerWithEnter enter;
            ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_RESET));
        }
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{c.asked});
        EXPECT_EQ(img::ListImageFiles(folder), c.files) << "Enter deleted nothing";

        // OK: the images named go; one saved while the question was open stays.
        platform::ScopedHook<&platform::SetMessageBoxHandler> ok([&](const platform::MessageBoxRequest &) {
            saveAs("later.kpx");
            return int(platform::IDOK);
        });
        ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_RESET));
        EXPECT_EQ(img::ListImageFiles(folder), QStringList{"later.kpx"});
        ASSERT_TRUE(QFile::remove(folder + "later.kpx")); // the folder is the next test's too
    }
    testsupport::clearMessageBoxes();
    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_RESET));
    EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{"There are no data files to delete."});
}

} // namespace

// A record page's fields typed and not stored are marked in the title; Return stores
// them into the record shown, and the mark goes.
TEST_F(PocketprogWindow, ARecordPageMarksWhatIsTypedAndReturnStoresIt)
{
    const struct {
        const char *page;
        int command;
        int field;
        QString typed; // empty: a check box, clicked
        std::function<bool()> stored;
    } cases[] = {
        {"Extensions", ID_EXTENSIONS, ids::ext::Name, QStringLiteral("Portineria"),
         [this] {
             return bytes(img::extensionOffset(1) + 34, 10) == Bytes{'P', 'o', 'r', 't', 'i', 'n', 'e', 'r', 'i', 'a'};
         }},
        {"Classes",
         ID_CLASSES,
         ids::classes::AllLoc,
         {},
         [this] { return (image()[img::classOffset(0) + 3] & 0x01) == 0x01; }},
        {"Lines", ID_LINES, ids::lines::Lcr, {}, [this] { return (image()[img::lineOffset(1) + 3] & 0x01) == 0x01; }},
        {"Number Lists", ID_LISTS, ids::numlists::Box0, QStringLiteral("0511111111"),
         [this] { return LoadNumbers(image() + img::listOffset(1), 1).value(0) == QStringLiteral("0511111111"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        TearDown();
        SetUp();
        image()[img::classOffset(0) + 3] &= ~0x01;
        image()[img::lineOffset(1) + 3] &= ~0x01;
        ASSERT_NO_FATAL_FAILURE(pick(c.command));
        const QString title = this->title();
        if (c.typed.isEmpty())
            press(c.field);
        else
            typeOver(c.field, c.typed);
        EXPECT_EQ(this->title(), title + " *") << "typed and not stored";
        EXPECT_FALSE(c.stored());
        QTest::keyClick(app->Screen().windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.stored()) << "Return stores it";
        EXPECT_EQ(this->title(), title);
        EXPECT_TRUE(testsupport::messageBoxTexts().isEmpty());
    }
}

// The File page's name box shows the file the list highlights; a name typed there
// is the user's: a tap on another file asks first (Enter stays with the name typed),
// Return uses it (saves under it), and the program's close asks before it is lost.
TEST_F(PocketprogWindow, AFileNameTypedIsAskedAboutBeforeATapOrTheCloseDropsIt)
{
    for (const char *name : {"a.kpx", "b.kpx"}) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(img::ImageToFileBytes(image()));
    }
    ASSERT_NO_FATAL_FAILURE(pick(ID_FILE_SAVE));
    auto *list = item<QListWidget>(ids::file::List);
    ASSERT_EQ(list->count(), 2);
    const auto tap = [&](int row) { clickOn(list->viewport(), list->visualItemRect(list->item(row)).center()); };
    tap(0);
    EXPECT_EQ(text(ids::file::Name), QStringLiteral("a.kpx"));
    const QString title = this->title();
    typeOver(ids::file::Name, QStringLiteral("monday"));
    EXPECT_EQ(this->title(), title + " *");
    {
        const testsupport::AnswerWithEnter enter;
        tap(1);
    }
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"The name \"monday\" was typed here and not used. Save it before another file is shown? (No: "
                          "the name typed is dropped. Cancel: it stays.)"});
    EXPECT_EQ(text(ids::file::Name), QStringLiteral("monday")) << "Enter stays with the name typed";
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("a.kpx"));
    testsupport::clearMessageBoxes();
    testsupport::answerMessageBoxes({platform::IDNO});
    tap(1);
    EXPECT_EQ(text(ids::file::Name), QStringLiteral("b.kpx")) << "No drops it for the file tapped";
    EXPECT_EQ(this->title(), title);

    typeOver(ids::file::Name, QStringLiteral("monday"));
    QTest::keyClick(app->Screen().windowHandle(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(folder + "monday.kpx")) << "Return saves under the name typed";
    EXPECT_EQ(this->title(), title);
    EXPECT_EQ(text(ids::file::Name), QStringLiteral("monday"));

    typeOver(ids::file::Name, QStringLiteral("tuesday"));
    testsupport::clearMessageBoxes();
    {
        const testsupport::AnswerWithEnter enter;
        app->Screen().windowHandle()->close();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"The name \"tuesday\" typed on the File page has not been used. Close anyway?"});
    EXPECT_FALSE(app->IsQuitting()) << "Enter keeps the program and the name";
    EXPECT_EQ(text(ids::file::Name), QStringLiteral("tuesday"));
    for (const char *name : {"a.kpx", "b.kpx", "monday.kpx"})
        EXPECT_TRUE(QFile::remove(folder + name)); // the folder is the next test's too
}
