#pragma once
// What the guide's walks share: the demonstration's exchange as the run command starts
// it (`scripts/run.sh -- --script pabxsim/demo.script`), played up to a moment of its
// timeline by the test instead of by the clock.
#include "pabxsim/SimRunner.h"
#include "pabxsim/SimScript.h"

#include <QFile>
#include <gtest/gtest.h>

namespace guide {

// Does every step of the demonstration script after afterMs (none: from its start) up
// to atMs after its start.
inline void PlayDemo(pabxsim::SimRunner &sim, qint64 atMs, qint64 afterMs = -1)
{
    QFile file(QStringLiteral(VELDMARK_SOURCE_DIR "/pabxsim/demo.script"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<pabxsim::ScriptStep> steps;
    QString error;
    ASSERT_TRUE(pabxsim::ParseScript(QString::fromUtf8(file.readAll()), &steps, &error)) << error.toStdString();
    for (const pabxsim::ScriptStep &step : steps) {
        if (step.atMs > afterMs && step.atMs <= atMs)
            pabxsim::ApplyStep(sim, step);
    }
}

} // namespace guide
