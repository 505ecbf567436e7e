#pragma once
// Question files of other projects, with their expected reading, and the IMS schemas: read from
// a folder beside the project when it is there (QUORINTH_INTERCHANGE_SAMPLES overrides the
// place). Optional: the suites skip these checks without it, in every run.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTest>
#include <QtGlobal>

inline QString InterchangeSamplesFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("QUORINTH_INTERCHANGE_SAMPLES");
    return fromEnvironment.isEmpty() ? QStringLiteral(QUORINTH_INTERCHANGE_SAMPLES) : fromEnvironment;
}

// The rows of a data function over the sample files under `prefix` ("gift/"): columns "path" and
// "expected" (the questions as expected.json gives them). Without the folder, one row with an
// empty path, which the test skips.
inline void AddSampleRows(const QString &prefix)
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonArray>("expected");
    const QString folder = InterchangeSamplesFolder();
    QFile file(folder + QStringLiteral("/expected.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        QTest::newRow("no samples") << QString() << QJsonArray();
        return;
    }
    const QJsonArray files = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("files")).toArray();
    for (const QJsonValue &entry : files) {
        const QString name = entry.toObject().value(QStringLiteral("file")).toString();
        const QJsonArray questions = entry.toObject().value(QStringLiteral("questions")).toArray();
        if (name.startsWith(prefix) && !questions.isEmpty())
            QTest::newRow(qPrintable(name)) << folder + QLatin1Char('/') + name << questions;
    }
}
