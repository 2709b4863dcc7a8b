/*
 * Checks the texts that reach the user in message boxes, which the test support records instead of
 * showing. One test passes formats and arguments straight to Warn; the other lets the saving of a
 * file raise its own question and answers it. Both use arguments that contain placeholder-like
 * text.
 */
#include "lcr/LccFile.h"
#include "lcr/LcrMessages.h"
#include "tests/common/TestSupport.h"
#include "tests/lcr/LcrTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Names and paths are shown as they are, even when they look like a placeholder.
TEST(LcrMessages, EachPlaceholderIsFilledOnceWithItsOwnArgument)
{
    // Filling the arguments one after another would fail the second case: "%2" put in for %1 would
    // then be replaced by the provider's name. A percent sign without a number, and a placeholder
    // without an argument, stay as written.
    const struct {
        const char *format;
        QStringList args;
        const char *shown;
    } cases[] = {
        {"Il prefisso %1 del provider %2 supera le 5 cifre.", {"105501", "Tele%1Net"},
         "Il prefisso 105501 del provider Tele%1Net supera le 5 cifre."},
        {"Il prefisso %1 del provider %2 supera le 5 cifre.", {"%2", "Tele%3Net"},
         "Il prefisso %2 del provider Tele%3Net supera le 5 cifre."},
        {"Impossibile aprire il file %1.", {"/home/u/100%1%.lcc"}, "Impossibile aprire il file /home/u/100%1%.lcc."},
        {"%2 prima di %1", {"a", "b"}, "b prima di a"},
        {"Sconto del 5% su %1", {"Tele%3Net"}, "Sconto del 5% su Tele%3Net"},
        {"%1 e %3", {"uno"}, "uno e %3"},
    };
    for (const auto &c : cases) {
        testsupport::clearMessageBoxes();
        LcrMessages::Warn(QString::fromUtf8(c.format), c.args);
        ASSERT_EQ(testsupport::messageBoxes().size(), 1) << c.format;
        EXPECT_EQ(testsupport::messageBoxes()[0].text, QString::fromUtf8(c.shown)) << c.format;
    }
}

TEST(LcrMessages, TheSaveQuestionNamesTheProviderAsTyped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CLcrDocument doc;
    // The prefix has five digits, one more than the file holds, which is what raises the question.
    lcrtest::setProvider(doc, 1, "Tele%3Net", "10550");
    CategoryChartSet charts(&doc);
    testsupport::clearMessageBoxes();
    // The answer must be queued before the call; No makes WriteLccFile return false.
    testsupport::answerMessageBoxes({platform::IDNO});
    EXPECT_FALSE(WriteLccFile(dir.filePath("p.lcc"), doc, charts));
    ASSERT_EQ(testsupport::messageBoxes().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes()[0].text,
              QString::fromUtf8("Il file di configurazione contiene al massimo 4 cifre del prefisso: il prefisso 10550 "
                                "del provider Tele%3Net verrà salvato come 1055. Salvare comunque?"));
}

} // namespace
