// Whether the windows have a display: said before anything starts, with how to get one.
#include "tools/launcher/Display.h"
#include "tests/common/TestSupport.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using launcher::DisplayProblem;

// Each environment is built from scratch and given to DisplayProblem, and its answer is compared
// with the start of the expected text. An empty expectation means the windows can open there.
TEST(Display, NoDisplayIsSaidWithHowToGetOneAndAnAnsweringOneIsTaken)
{
    // An X server stands in as a TCP listener on 6000 + its number.
    QTcpServer xServer;
    int number = 0;
    // The listen is the loop's condition, so the count stops on the number whose port was taken:
    // 50 gives port 6050, and 51 is tried if that one is busy. The number is declared outside the
    // loop because the cases below name it.
    for (number = 50; number < 200 && !xServer.listen(QHostAddress::LocalHost, quint16(6000 + number)); ++number) {}
    ASSERT_TRUE(xServer.isListening());
    QTcpServer probe;
    int silent = number + 1;
    while (!probe.listen(QHostAddress::LocalHost, quint16(6000 + silent)))
        ++silent;
    probe.close(); // nobody listens there now
    const struct {
        QString platform, display, wayland;
        QString says; // empty: no problem; in Italian, the language until one is chosen
    } cases[] = {
        {"", "", "", QString::fromUtf8("Nessun display trovato (DISPLAY non è impostato)")},
        {"xcb", "", "", QString::fromUtf8("Nessun display trovato (DISPLAY non è impostato)")},
        {"offscreen", "", "", ""},
        {"", "", "wayland-0", ""},
        {"", QStringLiteral("127.0.0.1:%1").arg(number), "", ""},
        {"xcb", QStringLiteral("127.0.0.1:%1.0").arg(number), "", ""},
        {"", QStringLiteral("127.0.0.1:%1").arg(silent), "",
         QStringLiteral("Nessun display risponde a DISPLAY=127.0.0.1:%1 (127.0.0.1 porta %2")
             .arg(silent)
             .arg(6000 + silent)},
        {"", ":4321", "", "Nessun display risponde a DISPLAY=:4321 (/tmp/.X11-unix/X4321: "},
    };
    for (const auto &c : cases) {
        // A default-constructed QProcessEnvironment is empty, so the DISPLAY of whoever runs the
        // test cannot leak in. An empty value in the table leaves its variable unset instead of
        // setting it to nothing.
        QProcessEnvironment env;
        for (const auto &[name, value] :
             {std::pair{"QT_QPA_PLATFORM", c.platform}, {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}})
            if (!value.isEmpty())
                env.insert(name, value);
        const QString said = DisplayProblem(env);
        const std::string what = (c.platform + " / " + c.display + " / " + c.wayland + ": " + said).toStdString();
        if (c.says.isEmpty()) {
            EXPECT_TRUE(said.isEmpty()) << what;
        } else {
            EXPECT_TRUE(said.startsWith(c.says)) << what;
            EXPECT_TRUE(said.contains("xvfb-run -a scripts/run.sh")) << what;
            EXPECT_FALSE(said.contains("Reinstalling")) << what;
        }
    }
}
