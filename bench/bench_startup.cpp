// Start-up to the first picture on screen: `fotrina FILE` against the floor
// (bench/startupfloor.cpp), each started from here and timed from just
// before its exec to its mark after the picture's first paint, read from its
// standard error (FOTRINA_STARTUP_TRACE). Runs in an X server (make bench
// starts one); the programs are interleaved round by round and the medians
// compared, with the machine's load beside them.
//
// fotrina_bench_startup [ROUNDS]

#include "benchpictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The main window's outer size under the X server make bench starts (the
// client area and its menu bar).
constexpr int WindowWidth = 980;
constexpr int WindowHeight = 684;
constexpr int TimeoutMs = 30000;

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// One start: each mark's time in ms after exec, and the peak memory.
struct Run
{
    QMap<QString, double> marks;
    QStringList order;
    long peakKiB = -1;
    bool ok = false;
};

Run startOnce(const QString &program, const QStringList &args, const QString &workingFolder)
{
    Run run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    std::vector<QByteArray> argBytes {QFile::encodeName(program)};
    for (const QString &arg : args)
        argBytes.push_back(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &arg : argBytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);

    const long long start = monotonicNs();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (chdir(folder.constData()) != 0)
            _exit(127);
        setenv("FOTRINA_STARTUP_TRACE", "1", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return run;
    }
    QByteArray pending;
    const long long deadline = start + (long long)TimeoutMs * 1000000;
    while (!run.ok && monotonicNs() < deadline) {
        pollfd wait {pipeEnds[0], POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (fields.size() < 3 || fields[0] != "fotrina-mark")
                continue;
            // A mark written again (the neighbours read after the picture)
            // keeps its first time.
            const QString what = QString::fromLatin1(fields[2]);
            if (run.marks.contains(what))
                continue;
            run.marks.insert(what, double(fields[1].toLongLong() - start) / 1e6);
            run.order.append(what);
            if (what == QLatin1String("first-picture")) {
                run.peakKiB = fields.size() > 3 ? fields[3].toLong() : -1;
                run.ok = true;
            }
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series
{
    QString name;
    QString program;
    QStringList args;
    std::vector<Run> runs;

    double medianOf(const QString &mark) const
    {
        std::vector<double> values;
        for (const Run &run : runs) {
            if (run.ok && run.marks.contains(mark))
                values.push_back(run.marks.value(mark));
        }
        return median(values);
    }
    double peakMiB() const
    {
        std::vector<double> values;
        for (const Run &run : runs) {
            if (run.ok)
                values.push_back(run.peakKiB / 1024.0);
        }
        return median(values);
    }
    // Every mark the runs wrote, in the order of their median times.
    QStringList markOrder() const
    {
        QStringList marks;
        for (const Run &run : runs) {
            for (const QString &mark : run.order) {
                if (!marks.contains(mark))
                    marks.append(mark);
            }
        }
        std::stable_sort(marks.begin(), marks.end(), [this](const QString &a, const QString &b) {
            return medianOf(a) < medianOf(b);
        });
        return marks;
    }
};

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

void printPhases(const Series &series)
{
    std::printf("\nPhases of %s (medians, ms after exec; the step is the time since the mark "
                "before):\n",
                qPrintable(series.name));
    std::printf("| mark | at | step |\n|---|---|---|\n");
    double before = 0.0;
    for (const QString &mark : series.markOrder()) {
        const double at = series.medianOf(mark);
        std::printf("| %s | %.1f | %.1f |\n", qPrintable(mark), at, at - before);
        before = at;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const QString here = QCoreApplication::applicationDirPath();
    const QString fotrina = QDir(here).filePath(QStringLiteral("../fotrina"));
    const QString floor = QDir(here).filePath(QStringLiteral("fotrina_startup_floor"));
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "fotrina_bench_startup needs an X server (make bench starts one)\n");
        return 77;
    }

    const QString small = benchpictures::photoJpeg(QSize(800, 600), false);
    const QString large = benchpictures::photoJpeg(QSize(6000, 4000), false);
    // The programs start in a folder of their own, as from a file manager.
    const QString start = QDir(benchpictures::folder()).filePath(QStringLiteral("start"));
    QDir().mkpath(start);

    const QString width = QString::number(WindowWidth);
    const QString height = QString::number(WindowHeight);
    std::vector<Series> series {
            {QStringLiteral("floor, 800 x 600"), floor, {small, width, height}, {}},
            {QStringLiteral("fotrina, 800 x 600"), fotrina, {small}, {}},
            {QStringLiteral("floor, 6000 x 4000"), floor, {large, width, height}, {}},
            {QStringLiteral("fotrina, 6000 x 4000"), fotrina, {large}, {}},
    };
    const QString loadBefore = loadAverage();
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, each round starting with the next program, so that a
        // burst of load falls on all of them alike.
        for (size_t i = 0; i < series.size(); ++i) {
            Series &s = series[(i + size_t(round)) % series.size()];
            s.runs.push_back(startOnce(s.program, s.args, start));
            if (!s.runs.back().ok)
                std::fprintf(stderr, "%s: no first picture\n", qPrintable(s.name));
            usleep(150 * 1000); // the ended program's window goes first
        }
    }
    const QString loadAfter = loadAverage();

    std::printf("Start-up to the first picture painted, %d interleaved rounds, medians "
                "(load average before %s, after %s):\n\n",
                rounds, qPrintable(loadBefore), qPrintable(loadAfter));
    std::printf("| picture | floor | fotrina | ratio | limit | peak memory, floor / fotrina |\n"
                "|---|---|---|---|---|---|\n");
    const char *limits[] = {"1.2x", "1.1x"};
    for (size_t i = 0; i + 1 < series.size(); i += 2) {
        const double f = series[i].medianOf(QStringLiteral("first-picture"));
        const double p = series[i + 1].medianOf(QStringLiteral("first-picture"));
        std::printf("| %s | %.1f ms | %.1f ms | %.2fx | %s | %.1f / %.1f MiB |\n",
                    i == 0 ? "800 x 600 JPEG" : "6000 x 4000 JPEG", f, p, f > 0 ? p / f : 0.0,
                    limits[i / 2], series[i].peakMiB(), series[i + 1].peakMiB());
    }
    for (const Series &s : series)
        printPhases(s);
    return 0;
}
