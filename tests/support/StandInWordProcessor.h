#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

// A stand-in for the word processor: a small shell script in a temporary
// folder that records the arguments it was started with and a copy of the
// file named by its last argument.
class StandInWordProcessor
{
public:
    StandInWordProcessor()
    {
        QFile script(m_dir.filePath(QStringLiteral("writer")));
        if (!m_dir.isValid() || !script.open(QIODevice::WriteOnly))
            return;
        script.write("#!/bin/sh\n"
                     "dir=$(dirname \"$0\")\n"
                     "for last in \"$@\"; do :; done\n"
                     "cat \"$last\" > \"$dir/page\"\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/args.part\"\n"
                     "mv \"$dir/args.part\" \"$dir/args\"\n");
        script.close();
        m_valid = script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    bool isValid() const { return m_valid; }
    QString program() const { return m_dir.filePath(QStringLiteral("writer")); }

    // Waits until the script has run (its arguments file is there).
    bool waitForRun(int ms = 10000) const
    {
        QDeadlineTimer deadline(ms);
        while (!QFile::exists(m_dir.filePath(QStringLiteral("args")))) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        return true;
    }
    bool hasRun() const { return QFile::exists(m_dir.filePath(QStringLiteral("args"))); }

    QStringList arguments() const
    {
        QString text = QString::fromUtf8(read(QStringLiteral("args")));
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.split(QLatin1Char('\n'));
    }
    QByteArray receivedFile() const { return read(QStringLiteral("page")); }

private:
    QByteArray read(const QString& name) const
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    bool m_valid = false;
};
