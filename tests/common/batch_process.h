// Runs the built rhox-batch as a child process, for the tests that drive it
// as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace rhox::test {

struct BatchResult {
    int exit_code;
    QByteArray out, err;
};

inline BatchResult RunBatch(const QStringList& args, int timeout_ms = 120000) {
    QProcess p;
    p.start(QStringLiteral(RHOX_BATCH_PATH), args);
    EXPECT_TRUE(p.waitForFinished(timeout_ms));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

}  // namespace rhox::test
