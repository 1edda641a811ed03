#pragma once

#include "platform/UserMessages.h"

#include <QStringList>

// What the user would have been shown, in order, with the kind of box.
struct RecordingMessages final : nivaro::UserMessages
{
    struct Shown
    {
        enum Kind { Warning, Information, Plain, Question } kind;
        QString text;
    };
    QList<Shown> shown;
    bool answer = true; // the answer given to every question

    void warning(const QString& t) override { shown.append({ Shown::Warning, t }); }
    void information(const QString& t) override { shown.append({ Shown::Information, t }); }
    void plain(const QString& t) override { shown.append({ Shown::Plain, t }); }
    bool question(const QString& t) override
    {
        shown.append({ Shown::Question, t });
        return answer;
    }
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }
};
