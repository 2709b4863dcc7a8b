// The gallery: every control in its main states, written as PNG pictures to
// <build>/gallery/controls (run: ctest -L pictures). Look at them after a change
// to a control's painting.
#include "platform/widgets/BitmapComboBox.h"
#include "platform/widgets/CharFilterEdit.h"
#include "platform/widgets/ColourListBox.h"
#include "platform/widgets/DibBitmap.h"
#include "platform/widgets/DockingBar.h"
#include "platform/widgets/GradientPainter.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/LinkLabel.h"
#include "platform/widgets/SortListCtrl.h"
#include "platform/widgets/WaitDlg.h"
#include "platform/widgets/XListCtrl.h"
#include "tests/common/Snapshot.h"
#include "tests/platform/widgets/ControlsTestUtil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QVBoxLayout>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace controls;

namespace {
// Gives the picture tests a folder, a small translation table and two ways to save. Apart from a
// few direct assertions, a test fails only on a null, single-coloured or unsaved picture; whether
// a control looks right is left to the person viewing it.
class ControlPictures : public controlstest::LocaleFixture
{
protected:
    void SetUp() override
    {
        dir = snapshotDir("gallery");
        // The table's only row is the text for an empty list, which the XListCtrl test shows in
        // English.
        makeLocale({{"Non ci sono elementi da visualizzare in questa pagina.", "There are no items to show on this page.",
                     "No hay elementos para mostrar en esta página.",
                     "Il n'y a aucun élément à afficher sur cette page."}});
    }
    // Saves the picture and checks that it shows something.
    void save(const QString &name, const QImage &img)
    {
        // This ends save but not the calling test, so the calls are wrapped in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        QSet<QRgb> colours;
        // Every second pixel in both directions is enough to find a second colour and reads a
        // quarter of the picture. A picture of one colour leaves one entry in the set and fails.
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 1) << name.toStdString() << " is blank";
        EXPECT_TRUE(img.save(dir + '/' + name + ".png")) << name.toStdString();
    }
    // QWidget::grab renders the widget with its children into a pixmap, so nothing is read from
    // the screen.
    void save(const QString &name, QWidget *w) { save(name, w->grab().toImage()); }
    static QPixmap icon(QColor c)
    {
        QPixmap p(16, 16);
        // A new QPixmap has undefined contents, so it is cleared first. The transparent corners
        // let the control's own background show round the disc.
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(c);
        painter.setPen(Qt::black);
        // The circle is inset by one pixel, which leaves room for its outline inside the 16 by 16
        // image.
        painter.drawEllipse(1, 1, 14, 14);
        return p;
    }
    QString dir;
};
} // namespace

// Puts the button states side by side in one picture, then a transparent button over a painted
// parent in a second one.
TEST_F(ControlPictures, IconButtons)
{
    QWidget page;
    auto *grid = new QGridLayout(&page);
    auto make = [&](const QString &text, int row, int col) {
        auto *b = new CIconButton(text, &page);
        b->setMinimumSize(130, 32);
        b->SetIcon(icon(QColor(220, 40, 40)), CIconButton::OUT_GREY);
        b->OffsetColor(CIconButton::BTNST_COLOR_BK_IN, 30);
        grid->addWidget(b, row, col);
        return b;
    };
    make("Normale", 0, 0);
    CIconButton *hover = make("Sotto il mouse", 0, 1);
    CIconButton *checked = make("Selezionato", 1, 0);
    // Check mode is turned on before the button is checked.
    checked->SetCheckMode(true);
    checked->SetChecked(true);
    CIconButton *disabled = make("Disabilitato", 1, 1);
    disabled->setEnabled(false);
    // With no text the button shows its icon alone.
    make("", 2, 0);
    auto *menu = new QMenu;
    menu->addMenu("Popup")->addAction("Firmware");
    CIconButton *withMenu = make("Aggiungi file", 2, 1);
    withMenu->SetMenu(menu, &page);
    page.show();
    // The pointer is not really over the button, so the enter event is made by hand. It is sent
    // after show and directly to the one button that should look hovered.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(hover, &enter);
    // Without this check a button that missed the event would be saved as a hover picture in its
    // normal state.
    ASSERT_TRUE(hover->IsMouseOver());
    ASSERT_NO_FATAL_FAILURE(save("iconbutton_states", &page));

    // Transparent: the button shows the picture its parent paints.
    class Picture : public QWidget
    {
    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            // The gradient runs from corner to corner, so the colour behind the button changes
            // both across and down. A flat fill in its place would stand out.
            QLinearGradient g(0, 0, width(), height());
            g.setColorAt(0, QColor(40, 90, 160));
            g.setColorAt(1, QColor(230, 230, 120));
            p.fillRect(rect(), g);
        }
    } picture;
    picture.resize(220, 60);
    auto *overPicture = new CIconButton("Relè 1", &picture);
    overPicture->setGeometry(40, 14, 140, 32);
    overPicture->SetIcon(icon(QColor(40, 200, 40)));
    overPicture->SetTransparent();
    picture.show();
    ASSERT_NO_FATAL_FAILURE(save("iconbutton_transparent", &picture));
}

TEST_F(ControlPictures, GradientProgressBars)
{
    QWidget page;
    page.resize(420, 250);
    QFont bold = page.font();
    bold.setBold(true);
    // Gives the bars one look and one range, so each differs only by its row, its position and the
    // calls made on the result.
    auto make = [&](int y, int pos) {
        auto *bar = new CGradientProgressCtrl(&page);
        bar->setGeometry(10, y, 400, 22);
        bar->SetColors({RGB(148, 214, 235), RGB(0, 0, 6)});
        bar->SetRange32(0, 100);
        bar->SetPos(pos);
        return bar;
    };
    // asprintf fills in the caption and halves the percent signs, giving "Lettura dati : %d%%".
    // The bar then puts the percentage in for %d and shows %% as one sign.
    make(10, 0)->SetTextFormat(QString::asprintf("%s : %%d%%%%", "Lettura dati"), PBS_TEXT_PERCENT);
    CGradientProgressCtrl *half = make(40, 50);
    half->SetTextFormat(QString::asprintf("%s : %%d%%%%", "Invio dati"), PBS_TEXT_PERCENT);
    half->SetBarFont(&bold, false);
    make(70, 100)->SetTextFormat("%d%%", PBS_TEXT_PERCENT);
    CGradientProgressCtrl *follow = make(100, 70);
    follow->SetColors({RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 160, 0)});
    follow->m_textColourOnBar = RGB(0, 0, 0);
    follow->SetTextFormat("%d%%", PBS_TEXT_PERCENT);
    // ModifyStyle takes the bits to remove first and the bits to add second.
    follow->ModifyStyle(0, PBS_TEXT_FOLLOW | PBS_TEXT_RIGHT);
    CGradientProgressCtrl *snake = make(130, 0);
    snake->ModifyStyle(0, PBS_SNAKE);
    // make has set a position before the snake style was on, so the position is given again under
    // that style.
    snake->SetPos(60);
    CGradientProgressCtrl *empty = make(160, 0);
    // A range whose ends are equal has no extent to divide by; the bar stays unfilled and its text
    // shows 0%.
    empty->SetRange(5, 5);
    empty->SetTextFormat("%d%%", PBS_TEXT_PERCENT);
    CGradientProgressCtrl *vertical = make(0, 65);
    vertical->setGeometry(10, 190, 400, 50);
    vertical->ModifyStyle(0, PBS_VERTICAL);
    // This geometry replaces the one set two lines earlier. The last horizontal bar ends at y =
    // 182, so a bar from 190 to 245 fits beneath it on the 250-pixel page.
    vertical->setGeometry(380, 190, 30, 55);
    page.show();
    ASSERT_NO_FATAL_FAILURE(save("gradient_progress", &page));
}

// Fills an 8-bit picture through its colour table, tints the table and paints the result onto a
// white image.
TEST_F(ControlPictures, DibBitmap)
{
    CDibBitmap dib;
    ASSERT_NE(dib.Allocate(128, 48, 8), nullptr);
    // Eight bits per pixel allow 256 table entries, and all of them are set. Two channels rise
    // with the index while the third falls.
    for (int i = 0; i < 256; ++i)
        dib.SetColourEntry(i, i, i, 255 - i);
    // A COLORREF keeps red in its lowest byte, so 0x00FFFF is full red and full green.
    dib.TintColourTable(0x00FFFF /* yellow */, 30);
    // The index rises by two per column, with a ripple of 0 to 16 on top. Near the right end it
    // passes 255 and the mask wraps it: x = 127, y = 0 gives 254 + 5 = 259, stored as 3.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 128; ++x)
            dib.PutPixel(x, y, (x * 2 + ((x * 7 + y * 13) % 17)) & 0xFF);
    // 128 + 12 by 48 + 12 leaves a white margin of six pixels on every side.
    QImage img(140, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    dib.BlitTo(&p, 6, 6);
    // The painter must let go of the image before it is saved.
    p.end();
    ASSERT_NO_FATAL_FAILURE(save("dib_bitmap", img));
}

TEST_F(ControlPictures, BitmapComboBox)
{
    // One image is larger than the others, so the pictures show how rows with mixed image sizes
    // line up. The pixmaps are declared before the combo box and so outlive it.
    QPixmap present(16, 12), absent(16, 12), free(24, 16);
    present.fill(QColor(0, 170, 0));
    absent.fill(QColor(200, 0, 0));
    free.fill(QColor(0, 90, 200));
    CBitmapComboBox combo;
    combo.AddBitmap(&absent, "Nessuna");
    combo.AddBitmap(&free, "Prima linea libera");
    combo.AddBitmap(&present, "Linea 1");
    combo.AddBitmap(&absent, "Linea 2");
    combo.setCurrentIndex(2);
    combo.resize(220, combo.sizeHint().height());
    combo.show();
    ASSERT_NO_FATAL_FAILURE(save("bitmapcombo_closed", &combo));
    combo.showPopup();
    // Highlights row 1 in the list only. The chosen entry remains row 2, so highlight and choice
    // can be told apart.
    combo.view()->setCurrentIndex(combo.model()->index(1, 0));
    // The open list is a window of its own and would be missing from a grab of the combo box.
    ASSERT_NO_FATAL_FAILURE(save("bitmapcombo_list", combo.view()));
    combo.hidePopup();
}

TEST_F(ControlPictures, LinksWaitBoxAndFilterEdit)
{
    QWidget page;
    page.resize(330, 90);
    auto *normal = new CLinkLabel("http://www.example.com", &page);
    normal->move(10, 10);
    auto *hover = new CLinkLabel("mailto:info@example.com", &page);
    hover->move(10, 35);
    auto *visited = new CLinkLabel("http://www.example.com/visited", &page);
    visited->move(10, 60);
    visited->SetVisited(true);
    page.show();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // Only this label gets the enter event, so normal, hovered and visited links appear in one
    // picture.
    QApplication::sendEvent(hover, &enter);
    ASSERT_NO_FATAL_FAILURE(save("linklabel_states", &page));

    CWaitDlg wait;
    wait.SetTitles("Attendere", "Ricerca server centralino in corso");
    wait.Create();
    wait.SetMessage("PC-UFFICIO (192.168.1.20)");
    // Fits the box to the message, which was set after the box had been created.
    wait.adjustSize();
    ASSERT_NO_FATAL_FAILURE(save("waitdlg", &wait));

    CCharFilterEdit edit;
    edit.SetAllowedChars("0123456789*#P");
    edit.resize(200, edit.sizeHint().height());
    edit.show();
    // The keys arrive one at a time, as when typing. The letters a, b and c are not in the allowed
    // set and drop out, while the digits after them are still accepted.
    QTest::keyClicks(&edit, "*12#P0abc55");
    EXPECT_EQ(edit.text(), "*12#P055");
    ASSERT_NO_FATAL_FAILURE(save("charfilter_edit", &edit));
}

TEST_F(ControlPictures, ColourListBox)
{
    CColourListBox list;
    list.resize(220, 150);
    struct Line {
        const char *text;
        int disabled;
        COLORREF text_, back;
    } lines[] = {
        {"Gestore predefinito", 0, 0, 0},
        {"Telecom", 0, RGB(0, 0, 160), RGB(255, 255, 200)},
        {"Fascia notturna", 1, 0, 0},
        {"Fascia rossa", 0, RGB(255, 255, 255), RGB(200, 0, 0)},
        {"Fascia verde", 0, RGB(0, 100, 0), 0},
    };
    // The rows mix default colours, own colours and a disabled entry, so one picture shows how
    // they look together.
    for (const Line &l : lines) {
        ColourListItem r;
        r.text = l.text;
        r.disabled = l.disabled;
        r.editable = 1;
        r.textColour = l.text_;
        r.backColour = l.back;
        list.AddItem(r);
    }
    list.show();
    list.setCurrentRow(0);
    ASSERT_NO_FATAL_FAILURE(save("colourlist_selected", &list));
    // Opens the editor on the last row, which has a text colour of its own, while the picture
    // before it shows row 0 selected.
    list.StartEdit(4);
    ASSERT_NE(list.Editor(), nullptr);
    list.Editor()->setText("Fascia verde (in modifica)");
    ASSERT_NO_FATAL_FAILURE(save("colourlist_editing", &list));
    // Closes the editor before the list goes out of scope.
    list.Editor()->End(false);
}

TEST_F(ControlPictures, SortListCtrl)
{
    QWidget page;
    page.resize(360, 170);
    auto *list = new CSortListCtrl(&page);
    list->setGeometry(0, 0, 360, 170);
    list->setColumnCount(3);
    list->setHeaderLabels({"Interno", "Costo", "Data"});
    list->SetCheckBoxes(true);
    // The dates are written in the default locale's short format, so the cells hold what a user of
    // that locale would see.
    const QLocale locale;
    list->InsertRow(0, {"201", "12.5%", locale.toString(QDate(2024, 3, 1), QLocale::ShortFormat)});
    list->InsertRow(1, {"0x1F", "5%", locale.toString(QDate(2023, 11, 9), QLocale::ShortFormat)});
    list->InsertRow(2, {"10", "7%", locale.toString(QDate(2024, 1, 15), QLocale::ShortFormat)});
    // The colours and the check mark are set before the sort, so the picture shows whether they
    // move with their rows.
    list->SetCellColours(1, 1, RGB(255, 255, 255), RGB(0, 120, 0));
    list->SetCheck(2, true);
    // By value the costs run 5, 7, 12.5. Compared as text, 12.5% would come before 5%, so the
    // picture reveals the kind of comparison used.
    list->SortByColumn(1, true);
    list->SetEditable(true);
    page.show();
    ASSERT_NO_FATAL_FAILURE(save("sortlist_sorted", &page));
    ASSERT_TRUE(list->BeginEdit(1, 0));
    ASSERT_NO_FATAL_FAILURE(save("sortlist_editing", &page));
    list->EndEdit(false);
}

TEST_F(ControlPictures, XListCtrl)
{
    // The language is chosen before the list is built and painted, so the empty page is captured
    // with the translated text.
    CLocale::SetProgramDefaults("Inglese", "LocaleCfg.loc");
    QWidget page;
    page.resize(460, 200);
    auto *list = new CXListCtrl(&page);
    list->setGeometry(0, 0, 460, 200);
    list->setColumnCount(4);
    list->setHeaderLabels({"File", "Scheda", "Abilitato", "Avanzamento"});
    list->header()->resizeSection(0, 120);
    list->header()->resizeSection(1, 110);
    page.show();
    // Must be saved before the first insert, since the message appears only while there are no
    // rows.
    ASSERT_NO_FATAL_FAILURE(save("xlist_empty", &page));

    const QStringList choices{" Assente", " Presente"};
    QVector<QPixmap> images{icon(QColor(230, 160, 0)), icon(QColor(0, 120, 220))};
    list->SetImageList(images);
    list->InsertItem(0, "firmware.bin", 0);
    list->InsertItem(1, "frasi.pcm", 1);
    list->InsertItemText(2, "tabella.lcr");
    list->InsertItemColours(3, "musica.wav", RGB(0, 0, 0), RGB(255, 240, 200));
    // r % 2 makes the rows alternate between the two choices: 0, 1, 0, 1.
    for (int r = 0; r < 4; ++r)
        list->SetComboBox(r, 1, true, &choices, 2, r % 2);
    list->SetCheckbox(0, 2, 1);
    list->SetCheckbox(1, 2, 0);
    list->SetItemText(2, 2, "testo", RGB(0, 0, 0), RGB(255, 255, 255));
    list->SetBold(2, 2, true);
    // Disables a row that already has a combo box and later gets a progress bar, so the picture
    // shows those cells in a disabled row.
    list->EnableItem(3, false);
    for (int r = 0; r < 4; ++r)
        list->SetProgress(r, 3);
    // Row 0 keeps its initial progress, rows 1 and 2 get 50 and 100, and row 3 gets 20 with a text
    // of its own.
    list->UpdateProgress(1, 3, 50);
    list->UpdateProgress(2, 3, 100);
    list->SetProgress(3, 3, true, "Attesa");
    list->UpdateProgress(3, 3, 20);
    // Focus, selection and current item are all set, because each of them can change how a row is
    // painted.
    list->setFocus();
    list->topLevelItem(0)->setSelected(true);
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_NO_FATAL_FAILURE(save("xlist_cells", &page));

    // The drop-down of the selected row's combo cell, and a committed choice.
    const QRect cell = list->CellRect(0, 1);
    // The press lands two pixels inside the cell's right end, where it opens the list.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    ASSERT_NE(list->DropDown(), nullptr);
    // The drop-down is a separate window, so it is missing from the page's grab and is painted
    // onto it by hand.
    QImage withDrop = page.grab().toImage();
    {
        QPainter p(&withDrop);
        // A top-level window's geometry is in screen coordinates, so it is mapped back to the page
        // first.
        const QPoint at = page.mapFromGlobal(list->DropDown()->geometry().topLeft());
        p.drawPixmap(at, list->DropDown()->grab());
    }
    ASSERT_NO_FATAL_FAILURE(save("xlist_dropdown", withDrop));
    // Row 0 starts on choice 0, so one step down and Return commits choice 1.
    QTest::keyClick(list->DropDown(), Qt::Key_Down);
    QTest::keyClick(list->DropDown(), Qt::Key_Return);
    // Lets queued messages run before the next picture.
    controlstest::drain();
    list->topLevelItem(1)->setSelected(true);
    // Makes row 1 current, so the committed cell in row 0 is seen without the current-row look.
    list->setCurrentItem(list->topLevelItem(1));
    ASSERT_NO_FATAL_FAILURE(save("xlist_committed", &page));
}

TEST_F(ControlPictures, DockingBars)
{
    QMainWindow frame;
    frame.setCentralWidget(new QTextEdit("Documento"));
    frame.resize(640, 420);
    auto *tabbed = new CTabbedDockingBar;
    QPixmap strip(32, 15);
    strip.fill(Qt::magenta);
    {
        QPainter p(&strip);
        // Tile 0 covers x 0 to 15 and tile 1 x 16 to 31. Each gets a block inset by two pixels and
        // keeps magenta around it.
        p.fillRect(2, 2, 12, 11, QColor(0, 100, 200));
        p.fillRect(18, 2, 12, 11, QColor(200, 120, 0));
    }
    tabbed->m_imageStrip = strip;
    tabbed->setWindowTitle("Stampa continua");
    tabbed->Create(&frame, QSize(200, 150), 101, 0);
    tabbed->AddView("Stampa continua", [](QWidget *parent) {
        auto *v = new QListWidget(parent);
        v->addItems({"12:01 201 -> 0612345678  00:01:12", "12:05 203 -> 0498765432  00:03:40"});
        return v;
    });
    // The factory makes the label a child of the parent it is given, as the factory above does
    // with its list.
    tabbed->AddView("Proprietà", [](QWidget *parent) { return new QLabel("Impostazioni di stampa", parent); });
    frame.addDockWidget(Qt::BottomDockWidgetArea, tabbed);
    auto *clients = new CDockingBar;
    clients->setWindowTitle("Client connessi");
    clients->Create(&frame, QSize(200, 150), 102, 0);
    auto *layout = new QVBoxLayout(clients->ClientArea());
    layout->setContentsMargins(2, 2, 2, 2);
    auto *names = new QListWidget;
    names->addItems({"PC-UFFICIO", "PC-RECEPTION"});
    layout->addWidget(names);
    frame.addDockWidget(Qt::RightDockWidgetArea, clients);
    frame.show();
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(save("docking_frame", &frame));
    tabbed->TabCtrl()->setCurrentIndex(1);
    ASSERT_NO_FATAL_FAILURE(save("docking_second_tab", tabbed));
    // A floating bar is a window of its own, so the picture is taken from the bar and not from the
    // frame.
    clients->setFloating(true);
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(save("docking_floating", clients));
}
