// Every output of rhox-batch is checked: standard output on a full device or
// closed gives a message on standard error and exit status 1.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <csignal>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// Runs the rhox-batch executable as a child process under the four states of standard output
// listed here. RunWith prepares the state, waits for the child and hands back its exit code and
// streams as a Result. The test puts each argument list through a normal run first, so a failure
// under the other three states comes from the output and not from the arguments.
enum class Stdout { Normal, Full, Closed, ClosedPipe };

struct Result {
    int exit_code;
    QByteArray out, err;
};

Result RunWith(const QStringList& args, Stdout mode) {
    QProcess p;
    if (mode == Stdout::Full) p.setStandardOutputFile(QStringLiteral("/dev/full"));
#if !defined(_WIN32)
    // The modifier runs in the child after QProcess has set up its channels and before exec.
    // Closing the descriptor any earlier would be undone by that setup.
    if (mode == Stdout::Closed) p.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    // A pipe whose reader has gone (`rhox-batch ... | true`), with SIGPIPE
    // as a shell leaves it.
    if (mode == Stdout::ClosedPipe)
        p.setChildProcessModifier([] {
            int fds[2];
            // Leaves the child at once, without running exit handlers inherited from the test
            // process. Status 99 matches neither the 0 nor the 1 the test expects, so a failed
            // setup shows up as a failure.
            if (::pipe(fds) != 0) ::_exit(99);
            ::close(fds[0]);
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[1]);
            ::signal(SIGPIPE, SIG_DFL);
        });
#endif
    p.start(QStringLiteral(RHOX_BATCH_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    // With SIGPIPE at its default action, a write to the broken pipe would kill the child; that
    // counts as CrashExit and fails here.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return {p.exitCode(), mode == Stdout::Normal ? p.readAllStandardOutput() : QByteArray(),
            p.readAllStandardError()};
}

TEST(BatchOutput, WriteErrorsAreReportedForEveryOutput) {
#if defined(_WIN32)
    GTEST_SKIP() << "no /dev/full";
#else
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    const QStringList cases[] = {
        {"--sims", "200", "--seed", "1"},
        {"--sims", "200", "--seed", "1", "--format", "csv", "--details"},
        {"--sims", "200", "--seed", "1", "--format", "json", "--procedures"},
        {"--sims", "1", "--seed", "1"},
        {"--sims", "200", "--seed", "1", "--histogram", "1-2"},
        {"--sims", "200", "--seed", "1", "--histogram", "1-2", "--format", "json"},
        {"--sims", "100", "--seed", "1", "--sweep", "n=10,20", "--target", "0.8"},
        {"--sims", "100", "--seed", "1", "--sweep", "n=10,20", "--format", "json"},
        {"--help"},
        {"--help-all"},
        {"--version"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result ok = RunWith(args, Stdout::Normal);
        EXPECT_EQ(ok.exit_code, 0);
        EXPECT_FALSE(ok.out.isEmpty());
        // Standard error must be empty in a good run, so the exact comparisons below cover all
        // that a write error adds.
        EXPECT_TRUE(ok.err.isEmpty()) << ok.err.toStdString();

        const Result full = RunWith(args, Stdout::Full);
        EXPECT_EQ(full.exit_code, 1);
        EXPECT_EQ(full.err, "rhox-batch: write error: No space left on device\n");

        const Result closed = RunWith(args, Stdout::Closed);
        EXPECT_EQ(closed.exit_code, 1);
        EXPECT_EQ(closed.err, "rhox-batch: write error: Bad file descriptor\n");

        const Result pipe = RunWith(args, Stdout::ClosedPipe);
        EXPECT_EQ(pipe.exit_code, 1);
        EXPECT_EQ(pipe.err, "rhox-batch: write error: Broken pipe\n");
    }
#endif
}

}  // namespace
