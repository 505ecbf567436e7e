/*
 * Builds the help texts as strings and prints nothing itself; the caller decides where they go.
 * The list of commands comes in as a parameter, while the general options and the two notes are
 * constants here, so a changed note changes each text that quotes it. Terminal texts are padded or
 * wrapped by character count, whereas the manual page leaves filling to the roff formatter and
 * only needs its text escaped.
 */
#include "CtlHelp.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace CtlHelp {

namespace {

// The options every command line may take, outside the command table.
struct GeneralOption {
    const char *form;
    const char *help;
};
const GeneralOption GeneralOptions[] = {
    {"--help, -h", "print this list of commands and exit"},
    {"--version", "print the version of quorinthctl and exit"},
    {"COMMAND --help", "print the usage and the description of one command and exit"},
};

const char *LocationNote = "A FOLDER holding the database may also be a server, postgresql://user@host:port/dbname"
                           " (the password comes from ~/.pgpass or PGPASSWORD).";

const char *ExitNote = "Exit status: 0 done, 1 failed or refused, 2 arguments that cannot be used, 3 the database is"
                       " in use (backup, compact).";

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// `text` broken into lines of at most `width` characters (longer words stay whole), each
// after `indent`.
QString wrapped(const QString &text, int width, const QString &indent)
{
    // A line is written out only when the next word would overflow it. With width 79 and an indent
    // of 2, a line of 70 characters and a word of 7 make 2 + 70 + 1 + 7 = 80, so the word starts a
    // new line. The isEmpty test keeps an overlong word from producing a blank line before it.
    QString result, line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && indent.size() + line.size() + 1 + word.size() > width) {
            result += indent + line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The loop leaves the last line pending. Text without words gives an empty string, not an
    // indented blank line.
    if (!line.isEmpty())
        result += indent + line + QLatin1Char('\n');
    return result;
}

// Plain text as roff: backslashes and hyphens escaped, a line never starting as a request.
QString roff(const QString &text)
{
    // Backslashes must go first: done after the hyphens, "a-b" would become "a\-b" and then
    // "a\e-b". The zero-width "\&" comes last for the same reason. Only the start of the text is
    // checked for a request character, so pass one line at a time.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    escaped.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    if (escaped.startsWith(QLatin1Char('.')) || escaped.startsWith(QLatin1Char('\'')))
        escaped.prepend(QStringLiteral("\\&"));
    return escaped;
}

} // namespace

QString Usage(const QList<Entry> &commands)
{
    QString s = QStringLiteral("usage: quorinthctl COMMAND ARGUMENTS\n");
    // Both columns are measured over all commands before any line is built. qstrlen counts bytes
    // and leftJustified counts characters, which agree as long as names and arguments are ASCII.
    qsizetype nameWidth = 0, argumentsWidth = 0;
    for (const Entry &c : commands) {
        nameWidth = std::max(nameWidth, qsizetype(qstrlen(c.name)));
        argumentsWidth = std::max(argumentsWidth, qsizetype(qstrlen(c.arguments)));
    }
    for (const Entry &c : commands)
        s += QStringLiteral("  ") + utf8(c.name).leftJustified(nameWidth + 1) +
             utf8(c.arguments).leftJustified(argumentsWidth + 1) + utf8(c.help) + QLatin1Char('\n');
    s += QStringLiteral("Options:\n");
    // The extra 2 stands for the one-space gaps after the two command columns, so both help
    // columns line up. With widths 13 and 20, a command's help starts after 2 + 14 + 21 = 37
    // characters and an option's after 2 + 35 = 37.
    for (const GeneralOption &o : GeneralOptions)
        s += QStringLiteral("  ") + utf8(o.form).leftJustified(nameWidth + argumentsWidth + 2) + utf8(o.help) +
             QLatin1Char('\n');
    s += utf8(LocationNote) + QLatin1Char('\n');
    return s;
}

QString CommandHelp(const Entry &command)
{
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside a name would stay
    // as it is.
    return QStringLiteral("usage: quorinthctl %1 %2\n\n").arg(utf8(command.name), utf8(command.arguments)) +
           wrapped(utf8(command.help), 79, QStringLiteral("  ")) + QLatin1Char('\n') +
           wrapped(utf8(LocationNote), 79, QStringLiteral("  ")) + QLatin1Char('\n') +
           wrapped(utf8(ExitNote), 79, QStringLiteral("  "));
}

QString ManPage(const QList<Entry> &commands, const QString &version)
{
    // Each element becomes one roff line. Literals holding requests or font changes carry their
    // own escapes and must not go through roff(), which would turn their backslashes into printed
    // ones.
    QStringList lines = {
        QStringLiteral(".TH QUORINTHCTL 1 \"\" \"Quorinth %1\" \"User Commands\"").arg(roff(version)),
        QStringLiteral(".SH NAME"),
        QStringLiteral("quorinthctl \\- command\\-line tool for the Quorinth testing database"),
        QStringLiteral(".SH SYNOPSIS"),
        QStringLiteral(".B quorinthctl"),
        QStringLiteral(".I COMMAND ARGUMENTS"),
        QStringLiteral(".br"),
        QStringLiteral(".B quorinthctl"),
        QStringLiteral(".I COMMAND"),
        QStringLiteral(".B \\-\\-help"),
        QStringLiteral(".br"),
        QStringLiteral(".B quorinthctl"),
        QStringLiteral(".BR \\-\\-help \" | \" \\-\\-version"),
        QStringLiteral(".SH DESCRIPTION"),
        roff(QStringLiteral("quorinthctl creates, inspects and maintains the database the administrator program quorinth"
                            " and the testing station tester share, and points either program at it.")),
        QStringLiteral(".PP"),
        roff(utf8(LocationNote)),
        QStringLiteral(".SH COMMANDS"),
    };
    for (const Entry &c : commands) {
        // ".TP" takes the next line as the tag and what follows as the indented body, so these
        // three lines must stay together in this order. Name and arguments are escaped before they
        // are inserted, which leaves the \fI and \fR around them working.
        lines << QStringLiteral(".TP") << QStringLiteral(".B %1 \\fI%2\\fR").arg(roff(utf8(c.name)), roff(utf8(c.arguments)))
              << roff(utf8(c.help));
    }
    lines << QStringLiteral(".SH OPTIONS");
    for (const GeneralOption &o : GeneralOptions)
        lines << QStringLiteral(".TP") << QStringLiteral(".B %1").arg(roff(utf8(o.form))) << roff(utf8(o.help));
    lines << QStringLiteral(".SH EXIT STATUS") << roff(utf8(ExitNote));
    lines << QStringLiteral(".SH ENVIRONMENT") << QStringLiteral(".TP") << QStringLiteral(".B PGPASSWORD")
          << roff(QStringLiteral("the password of a server database, when ~/.pgpass has none."));
    lines << QStringLiteral(".SH FILES") << QStringLiteral(".TP") << QStringLiteral(".I ~/.config/Corvane/Quorinth.conf")
          << roff(QStringLiteral("the administrator program's settings, where admin-db stores its database folder."))
          << QStringLiteral(".TP") << QStringLiteral(".I ~/.config/Corvane/Tester.conf")
          << roff(QStringLiteral("the testing station's settings, where station-db stores its database folder."));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace CtlHelp
