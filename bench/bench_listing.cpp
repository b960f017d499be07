// Listing a folder of a million files through the real file list, against
// the floor: a bare readdir, the same pattern test and a byte sort. How long
// the GUI thread is held up while such a folder lists, and the memory the
// list holds. A healthy folder listing beside listings that never return;
// and, run through tests/hangfs/run_hungfs.sh over a share slowed to 200 ms
// an operation, a folder of 27 files whose entries carry no type.
//
// Each result carries its ratio to the floor or its limit as counters.
// FOTRINA_BENCH_FILES sets the size of the big folder (1,000,000).

#include "browser/filelist.h"
#include "browser/folderscan.h"
#include "browser/listingpool.h"
#include "browser/namematcher.h"
#include "browser/volumesource.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int FolderSize = [] {
    bool ok = false;
    const int files = qEnvironmentVariableIntValue("FOTRINA_BENCH_FILES", &ok);
    return ok && files > 0 ? files : 1000000;
}();
const QString DesignPattern = QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif");

// A camera-like folder: 90% pictures of the four listed kinds in mixed case,
// 10% other files. Made once.
const QString &bigFolder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QByteArray base = QFile::encodeName(dir.path());
        for (int i = 0; i < FolderSize; ++i) {
            QByteArray name;
            switch (i % 10) {
            case 0:
                name = "notes" + QByteArray::number(i) + ".txt";
                break;
            case 1:
            case 2:
                name = "Holiday " + QByteArray::number(i) + ".JPG";
                break;
            case 3:
                name = "garden" + QByteArray::number(i) + ".gif";
                break;
            case 4:
                name = "scan_" + QByteArray::number(i) + ".bmp";
                break;
            default:
                name = "IMG_" + QByteArray::number(i).rightJustified(7, '0') + ".jpeg";
            }
            const int fd = ::open((base + '/' + name).constData(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0)
                qFatal("cannot make the test folder");
            ::close(fd);
        }
        return dir.path();
    }();
    return path;
}

bool endsWithIgnoringCase(const char *name, size_t length, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return length >= n && ::strncasecmp(name + length - n, suffix, n) == 0;
}

// The floor: readdir, the pattern as suffix tests, a byte sort, the count.
size_t bareListing(const QByteArray &folder)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.constData());
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        const size_t length = std::strlen(name);
        if (name[0] != '.'
            && (endsWithIgnoringCase(name, length, ".bmp")
                || endsWithIgnoringCase(name, length, ".jpg")
                || endsWithIgnoringCase(name, length, ".jpeg")
                || endsWithIgnoringCase(name, length, ".gif")))
            names.emplace_back(name, length);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names.size();
}

double g_bareMs = 0;

void BM_BareReaddirMatchSort(benchmark::State &state)
{
    const QByteArray folder = QFile::encodeName(bigFolder());
    size_t count = 0;
    QElapsedTimer timer;
    qint64 total = 0;
    for (auto _ : state) {
        timer.start();
        count = bareListing(folder);
        total += timer.nsecsElapsed();
    }
    g_bareMs = double(total) / 1e6 / double(state.iterations());
    state.counters["files"] = double(count);
}
BENCHMARK(BM_BareReaddirMatchSort)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The file list as the window has it: set the folder, wait until the names
// are in the model (listed, matched, sorted, counted).
double listOnce(FileList &list, const QString &folder, qint64 *count)
{
    QEventLoop loop;
    const QMetaObject::Connection done
            = QObject::connect(&list, &FileList::Listed, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    list.setPath(folder);
    if (list.isListing())
        loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(done);
    *count = list.listCount();
    return ms;
}

// Heap bytes in use, in all arenas.
double heapMiB()
{
    return double(::mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Waits until the listing threads have freed what they were given.
void settle()
{
    for (int i = 0; i < 200 && listingthreads::running() > 0; ++i) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void BM_FileListListsFolder(benchmark::State &state)
{
    const QString folder = bigFolder();
    FileList list(nullptr);
    list.setPattern(DesignPattern);
    list.resize(145, 201);
    list.show();
    qint64 count = 0;
    double total = 0;
    for (auto _ : state) {
        list.setPath(QString());
        const double ms = listOnce(list, folder, &count);
        state.SetIterationTime(ms / 1000);
        total += ms;
    }
    const double mean = total / double(state.iterations());
    // What the list holds of the folder's names: the heap in use with the
    // list emptied, then filled again.
    list.setPath(QString());
    settle();
    const double empty = heapMiB();
    listOnce(list, folder, &count);
    settle();
    state.counters["list_MiB"] = heapMiB() - empty;
    state.counters["files"] = double(count);
    state.counters["ratio_to_bare"] = g_bareMs > 0 ? mean / g_bareMs : 0;
    state.counters["limit"] = 4;
}
BENCHMARK(BM_FileListListsFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

// The same folder with some names that are not plain ASCII (one, or 1,000):
// those are keyed by the collator and put in their places among the others.
void BM_FileListListsFolderNotAscii(benchmark::State &state)
{
    const QString folder = bigFolder();
    QStringList extras;
    for (int i = 0; i < int(state.range(0)); ++i) {
        extras.append(QDir(folder).filePath(QStringLiteral("caf\u00e9 %1.jpg").arg(i)));
        if (QFile file(extras.last()); !file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(extras.last()));
    }
    FileList list(nullptr);
    list.setPattern(DesignPattern);
    qint64 count = 0;
    double total = 0;
    for (auto _ : state) {
        list.setPath(QString());
        const double ms = listOnce(list, folder, &count);
        state.SetIterationTime(ms / 1000);
        total += ms;
    }
    for (const QString &extra : std::as_const(extras))
        QFile::remove(extra);
    const double mean = total / double(state.iterations());
    state.counters["files"] = double(count);
    state.counters["ratio_to_bare"] = g_bareMs > 0 ? mean / g_bareMs : 0;
}
BENCHMARK(BM_FileListListsFolderNotAscii)
        ->Arg(1)
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(1.0);

// The longest gap between the ticks of a 2 ms timer on the GUI thread while
// work runs: how long the window does not answer.
class Probe
{
public:
    Probe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, double(now - m_last) / 1e6);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    [[nodiscard]] double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longest = 0;
};

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The folder lists, the model fills and the list lays out and paints. The
// same probe over an idle event loop of the same length tells how much of
// the gap is this machine's scheduling rather than our work.
void BM_GuiThreadBlockWhileListing(benchmark::State &state)
{
    const QString folder = bigFolder();
    FileList list(nullptr);
    list.setPattern(DesignPattern);
    list.resize(145, 201);
    list.show();
    qint64 count = 0;
    listOnce(list, folder, &count);
    double longest = 0;
    double idleLongest = 0;
    for (auto _ : state) {
        // The list shows the folder already: listing it again also drops
        // the names it shows, as a change of folder does.
        double ms = 0;
        {
            const Probe probe;
            ms = listOnce(list, folder, &count);
            runEventsFor(100); // the view lays out and paints what arrived
            longest = std::max(longest, probe.longestMs());
        }
        {
            const Probe idle;
            runEventsFor(int(ms) + 100);
            idleLongest = std::max(idleLongest, idle.longestMs());
        }
        state.SetIterationTime(ms / 1000);
    }
    state.counters["longest_block_ms"] = longest;
    state.counters["idle_longest_ms"] = idleLongest;
    state.counters["limit_ms"] = 50;
}
BENCHMARK(BM_GuiThreadBlockWhileListing)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);

// Holds every listing of one folder until the end, as a mount that hangs.
class Gate
{
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// A folder of 10,000 files made once.
const QString &healthyFolder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        for (int i = 0; i < 10000; ++i) {
            QFile file(QDir(dir.path()).filePath(QStringLiteral("photo %1.jpg").arg(i)));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot make the healthy folder");
        }
        return dir.path();
    }();
    return path;
}

double g_healthyMs = 0;

// A healthy folder of 10,000 files listed alone (0), and beside listings
// that never return (1): two visits to a hung folder, each leaving its
// files and its subfolders listing (four, withdrawn), and two lists still
// on it (two, wanted). The listing threads' bound is four.
void BM_HealthyFolderBesideHungListings(benchmark::State &state)
{
    const bool withHung = state.range(0) != 0;
    const QString hung = QStringLiteral("/hung");
    auto gate = std::make_shared<Gate>();
    const FileList::Lister lister = [gate, hung](const QString &folder, const QString &pattern) {
        if (folder == hung) {
            gate->pass();
            return FolderScan {};
        }
        return scanFiles(folder, NameMatcher(pattern));
    };
    std::vector<std::unique_ptr<FileList>> hungLists;
    if (withHung) {
        for (int i = 0; i < 6; ++i) {
            hungLists.push_back(std::make_unique<FileList>(nullptr));
            hungLists.back()->setLister(lister);
            hungLists.back()->setPath(hung);
        }
        // Four of them left for another folder: withdrawn, still hung.
        for (int i = 0; i < 4; ++i)
            hungLists.at(i)->setPath(QString());
    }
    FileList list(nullptr);
    list.setLister(lister);
    list.setPattern(DesignPattern);
    qint64 count = 0;
    double total = 0;
    for (auto _ : state) {
        list.setPath(QString());
        const double ms = listOnce(list, healthyFolder(), &count);
        state.SetIterationTime(ms / 1000);
        total += ms;
    }
    const double mean = total / double(state.iterations());
    if (!withHung)
        g_healthyMs = mean;
    state.counters["files"] = double(count);
    state.counters["hung_threads"] = double(listingthreads::running());
    if (withHung) {
        state.counters["ratio_to_alone"] = g_healthyMs > 0 ? mean / g_healthyMs : 0;
        state.counters["limit"] = 1.1;
    }
    hungLists.clear();
    gate->open();
    settle();
}
BENCHMARK(BM_HealthyFolderBesideHungListings)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(1.0);

// One entry after another, as the list once did: readdir, then fstatat for
// every matching entry whose type the directory does not give.
int oneByOne(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return -1;
    int files = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat st
        {
        };
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            ++files;
    }
    ::closedir(dir);
    return files;
}

// A folder of 27 pictures on a share that takes 200 ms an operation and
// gives no entry's type: run through tests/hangfs/run_hungfs.sh with
// HANGFS_OPTIONS="--latency-ms 200 --untyped".
void BM_SlowShareTwentySevenFiles(benchmark::State &state)
{
    const QString source = qEnvironmentVariable("HANGFS_SOURCE");
    const QString mount = qEnvironmentVariable("HANGFS_MOUNT");
    if (source.isEmpty() || mount.isEmpty()) {
        state.SkipWithError("needs a slow share: run through tests/hangfs/run_hungfs.sh");
        return;
    }
    QDir(source).mkpath(QStringLiteral("slow"));
    for (int i = 0; i < 27; ++i) {
        QFile file(QDir(source).filePath(QStringLiteral("slow/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make the slow folder");
    }
    const QString folder = QDir(mount).filePath(QStringLiteral("slow"));
    FileList list(nullptr);
    list.setPattern(DesignPattern);
    qint64 count = 0;
    double total = 0;
    double first = 0;
    double fastest = 0;
    for (auto _ : state) {
        list.setPath(QString());
        const double ms = listOnce(list, folder, &count);
        state.SetIterationTime(ms / 1000);
        total += ms;
        first = first > 0 ? first : ms;
        fastest = fastest > 0 ? std::min(fastest, ms) : ms;
    }
    // The first listing is the one a user waits for; the file system's own
    // first look at each name may be slower than the share's latency.
    state.counters["first_ms"] = first;
    state.counters["fastest_ms"] = fastest;
    QElapsedTimer timer;
    timer.start();
    const int alone = oneByOne(QFile::encodeName(folder));
    state.counters["one_by_one_ms"] = double(timer.nsecsElapsed()) / 1e6;
    state.counters["files"] = double(count);
    state.counters["one_by_one_files"] = alone;
    state.counters["mean_ms"] = total / double(state.iterations());
    state.counters["limit_ms"] = 2000;
}
BENCHMARK(BM_SlowShareTwentySevenFiles)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);

// Start-up's drive list over a mount table of 1,000 mounts.
void BM_DriveListThousandMounts(benchmark::State &state)
{
    QByteArray table = "/dev/sda1 / ext4 rw 0 0\n";
    for (int i = 0; i < 1000; ++i)
        table += "/dev/loop" + QByteArray::number(i) + " /mnt/disk" + QByteArray::number(i)
                 + " ext4 rw 0 0\n";
    const SystemVolumeSource source([&] { return table; });
    for (auto _ : state) {
        const QList<Volume> volumes = source.volumes();
        benchmark::DoNotOptimize(volumes.constData());
    }
}
BENCHMARK(BM_DriveListThousandMounts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
