#pragma once

// The program's own log (categories nivaro.*), turned on and kept while an
// instance lives, as "category: message" lines; everything else goes on as
// before. One at a time.

#include "platform/Log.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

class ProgramLog
{
public:
    ProgramLog()
    {
        s_kept = &m_lines;
        s_next = qInstallMessageHandler(keep);
        nivaro::enableProgramLog();
    }
    ~ProgramLog()
    {
        qInstallMessageHandler(s_next);
        s_kept = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    QString text() const { return m_lines.join(u'\n'); }

private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_kept && context.category && QByteArrayView(context.category).startsWith("nivaro."))
            s_kept->append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
        else if (s_next)
            s_next(type, context, message);
    }

    QStringList m_lines;
    static inline QStringList* s_kept = nullptr;
    static inline QtMessageHandler s_next = nullptr;
};
