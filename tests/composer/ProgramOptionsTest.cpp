#include "composer/ProgramOptions.h"

#include "composer/AdArchive.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProgramOptions, EveryValueItCannotTakeIsToldWithItsKeyAndWhatIsUsed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a-file"));
    QFile(file).open(QIODevice::WriteOnly);
    struct Case
    {
        const char* key;
        QString value;
        const char16_t* told; // empty: taken without a word
    };
    const Case cases[] = {
        { "Integration/ParseTimeLimitMs", QStringLiteral("abc"),
            u"Настройка Integration/ParseTimeLimitMs = \"abc\" не принята: нужно целое число миллисекунд от 1 до "
            u"600000. Используется 5000" },
        { "Integration/ParseTimeLimitMs", QStringLiteral("-5"), u"-5\" не принята" },
        { "Integration/ParseTimeLimitMs", QStringLiteral("8000"), u"" },
        { "Composer/SendPreview", QStringLiteral("maybe"),
            u"Настройка Composer/SendPreview = \"maybe\" не принята: допустимы true и false. Используется true" },
        { "Composer/SendPreview", QStringLiteral("false"), u"" },
        { "Archive/Folder", QStringLiteral("/proc/nonexistent/dir"),
            u"Настройка Archive/Folder = \"/proc/nonexistent/dir\" не принята: такую папку нельзя создать. "
            u"Используется папка архива по умолчанию" },
        { "Archive/Folder", file, u"по этому пути находится файл, а не папка" },
        { "Archive/Folder", dir.filePath(QStringLiteral("new/sub")), u"" },
        { "Sites/GuestbookHostCodepage", QStringLiteral("klingon"),
            u"такая кодировка неизвестна. Используется windows-1251" },
        { "Sites/GuestbookHost", QStringLiteral("ftp://x/"), u"адрес сайта должен иметь вид http://сервер/" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (" = " + c.value.toStdString()));
        QSettings settings(dir.filePath(QStringLiteral("Nivaro.ini")), QSettings::IniFormat);
        settings.clear();
        settings.setValue(QString::fromLatin1(c.key), c.value);
        QStringList problems;
        const ProgramOptions options = ProgramOptions::read(settings, &problems);
        if (QString::fromUtf16(c.told).isEmpty()) {
            EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(problems.size(), 1);
            EXPECT_TRUE(problems[0].contains(QString::fromUtf16(c.told))) << problems[0].toStdString();
        }
        EXPECT_TRUE(options.check().isEmpty()) << options.check().join(u'\n').toStdString();
    }
}

TEST(ProgramOptions, WhatTheDialogWritesReadsBackTheSame)
{
    QTemporaryDir dir;
    ProgramOptions options;
    ASSERT_TRUE(options.sites.setBaseAddress(SiteKind::ForumSite, QStringLiteral("http://forum-host/")));
    options.codePages[int(SiteKind::GuestbookHost)] = QStringLiteral("KOI8-R");
    options.archiveFolder = dir.filePath(QStringLiteral("ads"));
    options.wordProcessor = QStringLiteral("abiword --to=odt");
    options.timeLimitMs = 7000;
    options.sendPreview = false;
    EXPECT_TRUE(options.check().isEmpty());
    {
        QSettings settings(dir.filePath(QStringLiteral("Nivaro.ini")), QSettings::IniFormat);
        ASSERT_TRUE(options.write(settings));
    }
    QSettings settings(dir.filePath(QStringLiteral("Nivaro.ini")), QSettings::IniFormat);
    QStringList problems;
    const ProgramOptions back = ProgramOptions::read(settings, &problems);
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(back.sites.baseAddress(SiteKind::ForumSite), QStringLiteral("http://forum-host/"));
    EXPECT_TRUE(back.sites.usesDefaultAddress(SiteKind::GuestbookHost));
    EXPECT_FALSE(settings.contains(QStringLiteral("Sites/GuestbookHost"))); // a default is not written
    EXPECT_EQ(back.codePages, options.codePages);
    EXPECT_EQ(back.archiveFolder, options.archiveFolder);
    EXPECT_EQ(back.wordProcessor, options.wordProcessor);
    EXPECT_EQ(back.timeLimitMs, 7000);
    EXPECT_FALSE(back.sendPreview);

    // What the dialog refuses.
    ProgramOptions bad;
    bad.archiveFolder = QStringLiteral("/proc/nonexistent/dir");
    bad.codePages[0] = QStringLiteral("klingon");
    bad.timeLimitMs = 0;
    EXPECT_EQ(bad.check().size(), 3);

    // The sample boards answer the kinds left at their defaults, and only those.
    SiteTable samples = SiteTable::defaults();
    for (SiteKind kind : AllSiteKinds)
        ASSERT_TRUE(samples.setBaseAddress(kind, QStringLiteral("http://127.0.0.1:%1/").arg(50000 + int(kind))));
    const SiteTable merged = SiteTable::withSamples(back.sites, samples);
    for (SiteKind kind : AllSiteKinds)
        EXPECT_EQ(merged.baseAddress(kind),
            kind == SiteKind::ForumSite ? QStringLiteral("http://forum-host/") : samples.baseAddress(kind));
}

TEST(ProgramOptions, ASettingsFileThatIsNoTextIsSetAsideWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Nivaro.ini"));
    EXPECT_FALSE(setAsideUnreadableSettings(path)); // no file: nothing to say
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Sites]\nGuestbookHost=http://h/\n");
    }
    EXPECT_FALSE(setAsideUnreadableSettings(path)); // a readable one stays
    QByteArray garbage(4096, '\0');
    for (char& c : garbage)
        c = char(QRandomGenerator::global()->bounded(256));
    garbage[10] = '\0';
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(garbage);
    }
    const auto told = setAsideUnreadableSettings(path);
    ASSERT_TRUE(told);
    EXPECT_FALSE(QFile::exists(path));
    const QStringList aside = QDir(dir.path()).entryList({ QStringLiteral("Nivaro.ini.unreadable-*") });
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(bytesOf(dir.filePath(aside[0])), garbage);
    EXPECT_TRUE(told->contains(aside[0])) << told->toStdString();
}

TEST(ArchiveLocation, ABuildFolderKeepsNoAdsOfItsOwn)
{
    QTemporaryDir build;
    const QString program = build.filePath(QStringLiteral("src/app"));
    ASSERT_TRUE(QDir().mkpath(program));
    QFile(build.filePath(QStringLiteral("CMakeCache.txt"))).open(QIODevice::WriteOnly);
    {
        QFile f(QDir(program).filePath(QStringLiteral("Messages.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[ARCHIVE]\r\n1=k\r\n[k]\r\nDate=k\r\n");
    }
    auto settings = programSettings();
    const QVariant folder = settings->value(QStringLiteral("Archive/Folder"));
    settings->remove(QStringLiteral("Archive/Folder"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QFile::remove(QDir(data).filePath(QStringLiteral("Messages.ini")));

    const QString path = AdArchive::defaultFilePath(program);
    // A folder that is not a build's keeps its archive beside the program.
    QTemporaryDir plain;
    const QString plainPath = AdArchive::defaultFilePath(plain.path());
    settings->setValue(QStringLiteral("Archive/Folder"), folder);
    EXPECT_EQ(plainPath, QDir(plain.path()).filePath(QStringLiteral("Messages.ini")));
    EXPECT_EQ(path, QDir(data).filePath(QStringLiteral("Messages.ini")));
    // The ads an earlier run kept beside the program came along.
    EXPECT_EQ(bytesOf(path), QByteArray("[ARCHIVE]\r\n1=k\r\n[k]\r\nDate=k\r\n"));
    QFile::remove(path);
}
