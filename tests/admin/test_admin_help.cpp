// The bundled manual: every link between its pages leads to a page that exists and, when it
// names a place in the page, to an anchor that page has.

#include "fixtures/TestEnvironment.h"
#include "uHelp.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class AdminHelpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyLinkLeadsSomewhere()
    {
        TfrmHelp help; // registers the manual's resources
        const QDir folder(QStringLiteral(":/help"));
        const QStringList pages = folder.entryList({QStringLiteral("*.html")});
        QVERIFY(pages.contains(QStringLiteral("index.html")));
        QHash<QString, QString> texts;
        for (const QString &page : pages) {
            QFile file(folder.filePath(page));
            QVERIFY(file.open(QIODevice::ReadOnly));
            texts.insert(page, QString::fromUtf8(file.readAll()));
        }
        const QRegularExpression link(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
        int links = 0;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            for (const QRegularExpressionMatch &m : link.globalMatch(it.value())) {
                const QString target = m.captured(1).isEmpty() ? it.key() : m.captured(1);
                QVERIFY2(texts.contains(target), qPrintable(it.key() + " links to a missing page " + target));
                const QString anchor = m.captured(2);
                if (!anchor.isEmpty())
                    QVERIFY2(texts.value(target).contains(QStringLiteral("name=\"%1\"").arg(anchor)),
                             qPrintable(it.key() + " links to a missing place " + target + "#" + anchor));
                ++links;
            }
        }
        QVERIFY(links > 0);
    }
};

QUORINTH_TEST_MAIN(AdminHelpTest)
#include "test_admin_help.moc"
