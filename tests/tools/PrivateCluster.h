#pragma once
// A PostgreSQL cluster of the test's own (scripts/private-postgres.sh), for cases that stop
// and restart the server under a running program. PRIVATE_POSTGRES_SCRIPT is set by the
// suite's CMake entry. The password goes to PGPASSWORD of this process and its children.

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QRandomGenerator>
#include <QTemporaryDir>

class PrivateCluster
{
public:
    // Whether the server programs are installed (the script finds them the same way).
    static bool ServerProgramsPresent()
    {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &v : versions)
            if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v)))
                return true;
        return false;
    }

    ~PrivateCluster()
    {
        if (m_started)
            script({QStringLiteral("stop"), m_dir.path()});
    }

    // In a folder under /tmp: run as root, the server's own user must reach it.
    bool start(QString *error, const QStringList &serverOptions = {})
    {
        if (!m_dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        // A port few others use; a taken one makes the start fail, which the case reports.
        m_port = quint16(20000 + QRandomGenerator::global()->bounded(30000));
        QStringList args{QStringLiteral("start"), m_dir.path(), QString::number(m_port)};
        for (const QString &option : serverOptions)
            args << QStringLiteral("-c") << option;
        if (!script(args, error))
            return false;
        m_started = true;
        QFile password(m_dir.filePath(QStringLiteral("password")));
        if (!password.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("no password file");
            return false;
        }
        qputenv("PGPASSWORD", password.readAll().trimmed());
        return true;
    }

    bool restart(QString *error = nullptr) { return script({QStringLiteral("restart"), m_dir.path()}, error); }
    bool stop(QString *error = nullptr) { return script({QStringLiteral("stop"), m_dir.path()}, error); }
    // Starts a stopped cluster again on its port (the options given first are not kept).
    bool startAgain(QString *error = nullptr)
    {
        return script({QStringLiteral("start"), m_dir.path(), QString::number(m_port)}, error);
    }

    quint16 port() const { return m_port; }

    QString url(const QString &database) const
    {
        return QStringLiteral("postgresql://quorinth@127.0.0.1:%1/%2").arg(m_port).arg(database);
    }

    bool createDatabase(const QString &name, QString *error)
    {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("private-cluster"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(m_port);
            db.setDatabaseName(QStringLiteral("postgres"));
            db.setUserName(QStringLiteral("quorinth"));
            ok = db.open();
            QSqlQuery q(db);
            ok = ok && q.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            if (!ok)
                *error = q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("private-cluster"));
        return ok;
    }

private:
    static bool script(const QStringList &args, QString *error = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral("bash"), QStringList{QStringLiteral(PRIVATE_POSTGRES_SCRIPT)} + args);
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && error)
            *error = QStringLiteral("private-postgres.sh %1: %2").arg(args.join(QLatin1Char(' ')),
                                                                        QString::fromUtf8(p.readAllStandardError()));
        return ok;
    }

    QTemporaryDir m_dir{QStringLiteral("/tmp/quorinth-cluster-XXXXXX")};
    quint16 m_port = 0;
    bool m_started = false;
};
