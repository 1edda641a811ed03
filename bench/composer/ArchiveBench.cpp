// The archive against a plain read of its file: LoadArchive of 10,000 ads
// should stay within 3 times one read and parse of the file, one SaveAd of a
// new ad within 20 times.
#include "composer/AdArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace nivaro;

namespace {

constexpr int AdCount = 10000;

// One archive file of 10,000 ads, made once per run.
const QString& archivePath()
{
    // Declared before the path, whose initialiser needs it. Being static, the folder lasts through
    // all the benchmarks and is removed with its file when the process exits normally.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("Messages.ini"));
        QString text = QStringLiteral("[ARCHIVE]\r\n");
        QString sections;
        for (int n = 1; n <= AdCount; ++n) {
            // Padding to eight digits gives each ad a distinct key of equal length: n = 42 becomes
            // "01.01.2024 00000042".
            const QString key = QStringLiteral("01.01.2024 %1").arg(n, 8, 10, QLatin1Char('0'));
            text += QStringLiteral("%1=%2\r\n").arg(n).arg(key);
            // The key fills every %1 and the number every %2, so each ad's name, address, mail and
            // message differ.
            sections += QStringLiteral("[%1]\r\nDate=%1\r\nSection=Лес\r\nName=Иван Петров %2\r\n"
                                       "City=Пермь\r\nAddress=ул. Ленина, %2\r\nPhone=+7 342 200-00-00\r\n"
                                       "Fax=\r\nE-Mail=ivan%2@mail.ru\r\nWWW=http://\r\n"
                                       "Message=Продаю пиломатериалы, доска обрезная, брус. Доставка. %2\r\n")
                            .arg(key)
                            .arg(n);
        }
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) {
            QStringEncoder encoder("windows-1251");
            // The numbered index under [ARCHIVE] goes first, then one section per ad, named by the
            // key the index lists.
            f.write(encoder.encode(text + sections));
        }
        return p;
    }();
    return path;
}

// The yardstick: read the whole file once and parse it into sections of
// keys and values, nothing more.
size_t plainReadAndParse(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    QStringDecoder decoder("windows-1251");
    const QString text = decoder.decode(f.readAll());
    QHash<QString, QHash<QString, QString>> sections;
    // Points into `sections`, where a later insertion may move the entries; it is set anew at each
    // header, the only place that inserts there, so it is not used once stale.
    QHash<QString, QString>* current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Also drops the '\r' that splitting at '\n' leaves behind.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.front() == u'[') {
            // For "[ARCHIVE]" the bracket is at 8, so seven characters from index 1 are taken.
            // Names are lowercased, and a repeated header would go on filling the same section.
            current = &sections[line.mid(1, line.indexOf(u']') - 1).toString().toLower()];
        } else if (current) {
            // Lines without '=' or with nothing before it are skipped; "Fax=" is kept with an
            // empty value.
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                current->insert(line.left(eq).trimmed().toString().toLower(), line.mid(eq + 1).toString());
        }
    }
    return sections.size();
}

AdFields newAd()
{
    return { QStringLiteral("Пётр"), QStringLiteral("Тюмень"), QString(), QStringLiteral("123456"), QString(),
        QStringLiteral("petr@mail.ru"), QStringLiteral("http://"), QStringLiteral("Куплю лес круглый") };
}

// Mean nanoseconds per round since the timer's last start or restart; the unit cancels out in the
// ratios.
double nsPer(QElapsedTimer& t, int n)
{
    return static_cast<double>(t.nsecsElapsed()) / n;
}

void BM_PlainReadAndParse(benchmark::State& state)
{
    // Fetched outside the loop, so that making the file on first use is not timed.
    const QString& path = archivePath();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainReadAndParse(path));
}
BENCHMARK(BM_PlainReadAndParse)->Unit(benchmark::kMillisecond);

void BM_LoadArchive(benchmark::State& state)
{
    const QString& path = archivePath();
    for (auto _ : state) {
        // A new archive each time, so every iteration loads into an empty object.
        AdArchive archive;
        archive.LoadArchive(path);
        benchmark::DoNotOptimize(archive.records().size());
    }
}
BENCHMARK(BM_LoadArchive)->Unit(benchmark::kMillisecond);

void BM_SaveAd(benchmark::State& state)
{
    AdArchive archive;
    // Loading comes before the timed loop, so the figure covers the saves alone; they all go to
    // this one archive.
    archive.LoadArchive(archivePath());
    for (auto _ : state) {
        const auto result = archive.SaveAd(newAd(), QString(), QStringLiteral("Лес"));
        benchmark::DoNotOptimize(result.number);
    }
}
BENCHMARK(BM_SaveAd)->Unit(benchmark::kMillisecond);

// The two ratios, measured side by side in one run.
void BM_Ratios(benchmark::State& state)
{
    // Must precede the timer's start: the first call may have to write the file, which would
    // otherwise count as parsing time.
    const QString& path = archivePath();
    constexpr int Rounds = 5;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < Rounds; ++i)
            benchmark::DoNotOptimize(plainReadAndParse(path));
        const double parse = nsPer(t, Rounds);

        t.restart();
        // Kept outside the loop because the saves timed below need an archive that is already
        // loaded.
        AdArchive archive;
        for (int i = 0; i < Rounds; ++i)
            archive.LoadArchive(path);
        const double load = nsPer(t, Rounds);

        t.restart();
        for (int i = 0; i < Rounds; ++i)
            benchmark::DoNotOptimize(archive.SaveAd(newAd(), QString(), QStringLiteral("Лес")).number);
        const double save = nsPer(t, Rounds);

        // Both ratios share the parse time as divisor: a parse of 20 ms and a load of 50 ms give
        // 2.5, within the target of 3.
        state.counters["LoadArchive_per_parse"] = load / parse;
        state.counters["SaveAd_per_parse"] = save / parse;
    }
}
// One iteration is enough, since the body averages its own rounds; further ones would only
// overwrite the counters.
BENCHMARK(BM_Ratios)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
