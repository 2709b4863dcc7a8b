#pragma once
// Enter on the real message box: the box a program asks for is built as the program
// shows it (platform::CreateMessageBox: its buttons, its default and its focus),
// shown and active, and given Return through its window, as the keyboard gives it;
// the answer is the button that key pressed. So a case sees what Enter does, never a
// responder's chosen answer. Include it in tests that link platform_ui.
#include "platform/core/MessageBox.h"
#include "platform/core/ProcessWide.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QWindow>
#include <memory>

namespace testsupport {

// The answer Return gives on the real box of this request; 0 when it pressed none.
inline int enterOn(const platform::MessageBoxRequest &request)
{
    const std::unique_ptr<QMessageBox> box = platform::CreateMessageBox(request);
    box->show();
    box->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(box.get())) << "the box never became the active window";
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    return platform::MessageBoxResult(*box);
}

// While it lives, every message box is recorded (messageBoxes()) and answered by
// Return on its real box.
class AnswerWithEnter
{
public:
    AnswerWithEnter()
        : m_boxes([](const platform::MessageBoxRequest &request) {
              messageBoxes().append(request);
              return enterOn(request);
          })
    {}

private:
    platform::ScopedHook<&platform::SetMessageBoxHandler> m_boxes;
};

// While it lives, every message box is recorded (asked) and answered by the next
// answer of the script, or by Return on its real box once the script is done.
class ScriptedBoxes
{
public:
    ScriptedBoxes()
        : m_boxes([this](const platform::MessageBoxRequest &request) {
              asked.append(request.text);
              return m_script.isEmpty() ? enterOn(request) : m_script.takeFirst();
          })
    {}
    // The next boxes' answers.
    void Next(QList<int> script) { m_script = std::move(script); }
    bool AllGiven() const { return m_script.isEmpty(); }

    QStringList asked;

private:
    QList<int> m_script;
    platform::ScopedHook<&platform::SetMessageBoxHandler> m_boxes;
};

} // namespace testsupport
