#pragma once

#include <QAnyStringView>
#include <QList>
#include <QObject>
#include <QString>
#include <stdexcept>

// The one child of `parent` of type W named `name`, found the way a user's
// tools find it: by object name. The window keeps its widgets to itself, so
// tests reach them like this. A name that is missing, or given to more than
// one such child, throws: GoogleTest reports it as the test's failure with
// the name, and a benchmark stops with it, so no null pointer is ever used.
template <class W> W& widget(const QObject& parent, QAnyStringView name)
{
    const QString wanted = name.toString();
    const QList<W*> found = parent.findChildren<W*>(wanted);
    if (found.size() != 1) {
        const QString why = QStringLiteral("%1 children named \"%2\" of type %3")
                                .arg(found.size())
                                .arg(wanted, QString::fromLatin1(W::staticMetaObject.className()));
        throw std::runtime_error(why.toStdString());
    }
    return *found.front();
}

// One of a row of children named `name_0`, `name_1`, ... (the board and
// section options).
template <class W> W& widget(const QObject& parent, QAnyStringView name, int index)
{
    return widget<W>(parent, QStringLiteral("%1_%2").arg(name.toString()).arg(index));
}

// The whole row: `name_0` to `name_{count-1}`, in order.
template <class W> QList<W*> widgetRow(const QObject& parent, QAnyStringView name, int count)
{
    QList<W*> row;
    for (int i = 0; i < count; ++i)
        row.append(&widget<W>(parent, name, i));
    return row;
}
