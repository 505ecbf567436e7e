#pragma once
// quorinthctl's help texts and its manual page, both made from the one command table in
// CtlCommands.cpp, so "--help", "COMMAND --help" and quorinthctl(1) never disagree.

#include <QList>
#include <QString>

namespace CtlHelp {

struct Entry {
    const char *name;
    const char *arguments;
    const char *help;
};

// "usage: quorinthctl COMMAND ARGUMENTS", one line per command, the general options and notes.
QString Usage(const QList<Entry> &commands);
// One command: its usage line and its help text wrapped to the terminal's usual width.
QString CommandHelp(const Entry &command);
// The manual page quorinthctl(1) in roff (man(7)), for `version` ("2.5.0.1").
QString ManPage(const QList<Entry> &commands, const QString &version);

} // namespace CtlHelp
