/*
 * Starts the tester from this program's own folder and a calculator found on the search path, each
 * detached so that it can outlive this program. Windows has one calculator name to try, other
 * systems a list in order of preference.
 */
#include "ExternalPrograms.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace ExternalPrograms {

QStringList CalculatorCandidates()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("calc.exe")};
#else
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
            QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
#endif
}

// Stops at the first hit: with only kcalc and xcalc installed, kcalc is returned.
QString FirstFound(const QStringList &candidates, const std::function<QString(const QString &)> &find)
{
    for (const QString &name : candidates) {
        const QString path = find(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool LaunchTester()
{
    return QProcess::startDetached(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tester")), {});
}

bool LaunchCalculator()
{
    const QString path = FirstFound(CalculatorCandidates(), [](const QString &name) {
        return QStandardPaths::findExecutable(name);
    });
    // An empty path ends here, before any start is tried.
    return !path.isEmpty() && QProcess::startDetached(path, {});
}

} // namespace ExternalPrograms
