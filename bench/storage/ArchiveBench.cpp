// The ad archive at realistic and large sizes: reading every value of every
// ad, as the composer's start does, and saving one value.

#include "platform/PrivateProfile.h"
#include "storage/cINI.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>

using namespace nivaro;

namespace {

const char* const AdKeys[]
    = { "Date", "Section", "Name", "City", "Address", "Phone", "Fax", "E-Mail", "WWW", "Message" };

QString archiveKey(int number)
{
    const QDateTime first(QDate(2003, 2, 1), QTime(10, 0, 0));
    return first.addSecs(number).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// An archive of that many ads as the program writes it: the numbered list in
// "ARCHIVE", then one section per ad with its ten keys, Cyrillic values.
QByteArray archiveBytes(int ads)
{
    const QString sections[] = { QStringLiteral("Лес"), QStringLiteral("Металл"), QStringLiteral("Строительство"),
        QStringLiteral("Нефтепродукты"), QStringLiteral("Оборудование") };
    const QString message
        = QStringLiteral("Продаём пиломатериалы хвойных пород: доска обрезная и необрезная, брус, брусок, "
                         "вагонка, блок-хаус, половая доска. Сушка в камерах, антисептирование. Доставка "
                         "собственным транспортом по области, отгрузка в вагоны. Цены договорные, скидки "
                         "постоянным покупателям. Звоните!");
    QString text = QStringLiteral("[ARCHIVE]\r\n");
    for (int n = 1; n <= ads; ++n)
        text += QStringLiteral("%1=%2\r\n").arg(n).arg(archiveKey(n));
    for (int n = 1; n <= ads; ++n) {
        const QString key = archiveKey(n);
        text += u'[' + key + QStringLiteral("]\r\n");
        text += QStringLiteral("Date=") + key + QStringLiteral("\r\n");
        text += QStringLiteral("Section=") + sections[n % 5] + QStringLiteral("\r\n");
        text += QStringLiteral("Name=ООО \"Лесторг-%1\"\r\n").arg(n);
        text += QStringLiteral("City=Екатеринбург\r\n");
        text += QStringLiteral("Address=ул. Заводская, д. %1, офис %2\r\n").arg(n % 200).arg(n % 37);
        text += QStringLiteral("Phone=(343) 2%1\r\n").arg(n, 6, 10, QChar(u'0'));
        text += QStringLiteral("Fax=(343) 3%1\r\n").arg(n, 6, 10, QChar(u'0'));
        text += QStringLiteral("E-Mail=sales%1@lestorg.example\r\n").arg(n);
        text += QStringLiteral("WWW=http://lestorg%1.example/\r\n").arg(n);
        text += QStringLiteral("Message=") + message + QStringLiteral("\r\n");
    }
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// How another editor may have saved the archive.
enum class Layout { Own, CrOnly, Utf16 };

QByteArray inLayout(QByteArray bytes, Layout layout)
{
    switch (layout) {
    case Layout::Own:
        return bytes;
    case Layout::CrOnly:
        return bytes.replace("\r\n", "\r");
    case Layout::Utf16: {
        QStringDecoder decoder("windows-1251");
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        return encoder.encode(QString(decoder.decode(bytes)));
    }
    }
    return bytes;
}

// One archive file per size and layout, written once, dated an hour back as
// an archive from an earlier run is.
class Archives
{
public:
    QString path(int ads, Layout layout = Layout::Own)
    {
        const int id = ads * 4 + int(layout);
        auto it = m_paths.find(id);
        if (it != m_paths.end())
            return it->second;
        const QString file = m_dir.filePath(QStringLiteral("Messages-%1-%2.ini").arg(ads).arg(int(layout)));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(inLayout(archiveBytes(ads), layout)) < 0)
            qFatal("cannot write %s", qPrintable(file));
        out.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        return m_paths[id] = file;
    }

private:
    QTemporaryDir m_dir;
    std::map<int, QString> m_paths;
};

Archives& archives()
{
    static Archives instance;
    return instance;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every value of every ad read key by key, as the archive is loaded, against
// one read and parse of the whole file. The iteration time is the walk; the
// counter "ratio" is walk time over parse time.
void readEveryValue(benchmark::State& state, int ads, Layout layout)
{
    cINI ini;
    ini.setFilePath(archives().path(ads, layout));
    const QString archive = QStringLiteral("ARCHIVE");
    double parseSeconds = 0;
    double walkSeconds = 0;
    qsizetype characters = 0;
    for (auto _ : state) {
        // One read and parse of the file: nothing kept, one value asked for.
        PrivateProfile::clearCacheForTests();
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ini.GetVal(archive, QStringLiteral("1")));
        parseSeconds += secondsSince(start);

        // The walk, from nothing kept: the list, then each ad's ten keys.
        PrivateProfile::clearCacheForTests();
        start = std::chrono::steady_clock::now();
        for (int n = 1; n <= ads; ++n) {
            const QString key = ini.GetVal(archive, QString::number(n));
            for (const char* name : AdKeys)
                characters += ini.GetVal(key, QLatin1String(name)).size();
        }
        const double walk = secondsSince(start);
        walkSeconds += walk;
        state.SetIterationTime(walk);
    }
    benchmark::DoNotOptimize(characters);
    const double iterations = double(state.iterations());
    state.counters["values"] = double(ads) * 11;
    state.counters["parse_ms"] = parseSeconds / iterations * 1e3;
    state.counters["walk_ms"] = walkSeconds / iterations * 1e3;
    state.counters["ns_per_value"] = walkSeconds / iterations / (double(ads) * 11) * 1e9;
    state.counters["ratio"] = walkSeconds / parseSeconds;
}
void BM_ReadEveryValue(benchmark::State& state)
{
    readEveryValue(state, int(state.range(0)), Layout::Own);
}
BENCHMARK(BM_ReadEveryValue)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same walk over 10,000 ads saved by another editor: CR line ends alone
// (one line break character, so the parse must not search the rest of the
// file for each line) and UTF-16 (converted as a whole before the parse).
void BM_ReadEveryValueCrOnly(benchmark::State& state)
{
    readEveryValue(state, 10000, Layout::CrOnly);
}
BENCHMARK(BM_ReadEveryValueCrOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadEveryValueUtf16(benchmark::State& state)
{
    readEveryValue(state, 10000, Layout::Utf16);
}
BENCHMARK(BM_ReadEveryValueUtf16)->UseManualTime()->Unit(benchmark::kMillisecond);

// One save of one value into an archive of that many ads: the whole file is
// read, changed in one line and written anew, so the time grows with the file.
void BM_CreateSection(benchmark::State& state)
{
    const int ads = int(state.range(0));
    cINI ini;
    ini.setFilePath(archives().path(ads));
    const QString key = archiveKey(ads / 2);
    int round = 0;
    for (auto _ : state) {
        const bool written = ini.CreateSection(
            key, QStringLiteral("Phone"), QStringLiteral("(343) 4%1").arg(++round % 1000000, 6, 10, QChar(u'0')));
        if (!written)
            state.SkipWithError("the write failed");
    }
    state.counters["file_MB"] = double(QFile(ini.FilePath()).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CreateSection)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// The ad text of one ad in the middle of an archive of 1000, its parse kept
// once the first read is done.
struct OneValue
{
    OneValue()
    {
        ini.setFilePath(archives().path(1000));
        benchmark::DoNotOptimize(read());
    }
    QString read() const { return ini.GetVal(key, name); }

    cINI ini;
    const QString key = archiveKey(500);
    const QString name = QStringLiteral("Message");
};

// One value read from an archive whose parse is kept: the cost of a read
// itself, a look at the file's identity included.
void BM_GetValKept(benchmark::State& state)
{
    const OneValue value;
    for (auto _ : state)
        benchmark::DoNotOptimize(value.read());
}
BENCHMARK(BM_GetValKept);

// The same read when every read looks at the file's identity afresh (no
// shared look): the cost of that system call on top of the kept read, which
// is why reads within SharedLookInterval of the last look share it. The
// iteration time is 1000 such reads; "fresh_ns" and "kept_ns" are one read
// each way in the same run, "look_ratio" the one over the other.
void BM_GetValFreshLook(benchmark::State& state)
{
    const OneValue value;
    constexpr int Reads = 1000;
    double keptSeconds = 0;
    double freshSeconds = 0;
    for (auto _ : state) {
        PrivateProfile::setSharedLookIntervalForTests(PrivateProfile::SharedLookInterval);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Reads; ++i)
            benchmark::DoNotOptimize(value.read());
        keptSeconds += secondsSince(start);

        PrivateProfile::setSharedLookIntervalForTests(std::chrono::nanoseconds(0));
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < Reads; ++i)
            benchmark::DoNotOptimize(value.read());
        const double fresh = secondsSince(start);
        freshSeconds += fresh;
        state.SetIterationTime(fresh);
    }
    PrivateProfile::setSharedLookIntervalForTests(PrivateProfile::SharedLookInterval);
    const double reads = double(state.iterations()) * Reads;
    state.counters["kept_ns"] = keptSeconds / reads * 1e9;
    state.counters["fresh_ns"] = freshSeconds / reads * 1e9;
    state.counters["look_ratio"] = freshSeconds / keptSeconds;
}
BENCHMARK(BM_GetValFreshLook)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
