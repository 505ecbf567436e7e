// quorinthctl's help and its manual page: "--help" lists every command and option, each
// command answers "COMMAND --help", and the manual page the build wrote lists the same
// commands and options, is valid roff, and carries the version "--version" prints.
#include "CtlRun.h"
#include "fixtures/TestEnvironment.h"
#include "core/ProgramVersion.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace {

QSet<QString> optionsIn(const QString &text)
{
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &m : option.globalMatch(text))
        found.insert(m.captured());
    return found;
}

// The command lines of "--help": two spaces, the name, its arguments, its text.
struct HelpLine {
    QString name, line;
};

QList<HelpLine> commandLines(const QString &usage)
{
    QList<HelpLine> lines;
    static const QRegularExpression command(QStringLiteral("^  ([a-z][a-z-]+) "));
    const QStringList all = usage.split(QLatin1Char('\n'));
    const qsizetype optionsAt = all.indexOf(QStringLiteral("Options:"));
    for (qsizetype i = 0; i < (optionsAt < 0 ? all.size() : optionsAt); ++i) {
        const QRegularExpressionMatch m = command.match(all[i]);
        if (m.hasMatch())
            lines.append({m.captured(1), all[i]});
    }
    return lines;
}

// The manual page as text: escapes undone, so options read as they are typed.
QString manText(const QString &roff)
{
    return QString(roff).replace(QStringLiteral("\\-"), QStringLiteral("-")).replace(QStringLiteral("\\e"), QStringLiteral("\\"));
}

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class QuorinthctlHelpTest : public QObject
{
    Q_OBJECT

    QString m_usage;
    QString m_man;

private Q_SLOTS:
    void initTestCase()
    {
        const Run help = ctl({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.err.isEmpty());
        m_usage = help.out;
        m_man = readFile(QStringLiteral(QUORINTHCTL_MAN_PATH));
        QVERIFY2(!m_man.isEmpty(), QUORINTHCTL_MAN_PATH);
        QVERIFY(commandLines(m_usage).size() >= 10);
    }

    void manPageListsTheSameCommandsAndOptions()
    {
        QSet<QString> helpCommands, manCommands;
        for (const HelpLine &l : commandLines(m_usage))
            helpCommands.insert(l.name);
        static const QRegularExpression entry(QStringLiteral("^\\.TP\\n\\.B ([a-z][a-z-]+) \\\\fI"),
                                              QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &m : entry.globalMatch(manText(m_man)))
            manCommands.insert(m.captured(1));
        QCOMPARE(manCommands, helpCommands);
        const QSet<QString> helpOptions = optionsIn(m_usage);
        QVERIFY(helpOptions.contains(QStringLiteral("--version")));
        QVERIFY(helpOptions.contains(QStringLiteral("--attempts")));
        QCOMPARE(optionsIn(manText(m_man)), helpOptions);
        // The page says which version it describes.
        QVERIFY(m_man.startsWith(QStringLiteral(".TH QUORINTHCTL 1 \"\" \"Quorinth %1\"")
                                     .arg(ProgramVersion::Text().replace(QLatin1Char('-'), QStringLiteral("\\-")))));
    }

    void manPageIsValidRoff()
    {
        const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
        QUORINTH_REQUIRE_INPUT(!groff.isEmpty(), "groff", "scripts/install-deps.sh --test installs groff-base");
        QProcess p;
        p.start(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"), QStringLiteral("-z"),
                        QStringLiteral(QUORINTHCTL_MAN_PATH)});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    }

    void everyCommandAnswersHelp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        for (const HelpLine &l : commandLines(m_usage))
            QTest::newRow(qPrintable(l.name)) << l.name << l.line;
    }
    void everyCommandAnswersHelp()
    {
        QFETCH(QString, name);
        QFETCH(QString, line);
        for (const QString &option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const Run r = ctl({name, option});
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.err, QString());
            QVERIFY2(r.out.startsWith(QStringLiteral("usage: quorinthctl %1 ").arg(name)), qPrintable(r.out));
            // Every option of the command's line, and its whole text, wrapped or not.
            const QString oneLine = r.out.simplified();
            for (const QString &o : optionsIn(line))
                QVERIFY2(oneLine.contains(o), qPrintable(o));
            QVERIFY2(oneLine.contains(line.simplified().section(QLatin1Char(' '), 2).right(40)), qPrintable(oneLine));
        }
    }

    void versionAndArgumentErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << QStringLiteral("quorinthctl %1\n").arg(ProgramVersion::Text()) << QString();
        QTest::newRow("no arguments") << QStringList{} << 2 << QString() << QStringLiteral("usage: quorinthctl COMMAND");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate"), QStringLiteral("--help")} << 2
                                         << QString() << QStringLiteral("unknown command: frobnicate");
        // --help among other arguments is not a request for help: the usual argument check.
        QTest::newRow("help with more") << QStringList{QStringLiteral("version"), QStringLiteral("x"), QStringLiteral("--help")}
                                        << 2 << QString() << QStringLiteral("usage: quorinthctl version FOLDER");
    }
    void versionAndArgumentErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = ctl(args);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, out);
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.startsWith(err), qPrintable(r.err));
    }
};

QUORINTH_TEST_MAIN(QuorinthctlHelpTest)
#include "test_quorinthctl_help.moc"
