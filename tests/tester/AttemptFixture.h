#pragma once
// A station ready for an attempt: a fresh database on the station's connection, the message
// dialog hook, and the testing and result windows as the shell wires them.

#include "StationConnection.h"
#include "fixtures/TempDatabase.h"
#include "richtext/RichText.h"
#include "RichTextViewer.h"
#include "uResult.h"
#include "uTester.h"
#include "ui/MessageDialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

struct AttemptFixture {
    TempDatabase db{QString::fromLatin1(Station::ConnectionName)};
    MessageDialogHook hook;
    TfrmResult result;
    TfrmTester frm;
    StudentIdentity student{-1, QStringLiteral("S-1"), QStringLiteral("Doe"), QStringLiteral("Jane"), QStringLiteral("Class 1")};

    AttemptFixture() { frm.setResultWindow(&result); }

    TestGroupRow group(int id)
    {
        QSqlQuery q(Station::Connection());
        q.exec(QStringLiteral("select * from test_groups where ID=%1").arg(id));
        q.next();
        return TestGroupRow::FromRecord(q.record());
    }

    // A test group over the given banks with options set by column.
    int addGroup(const QList<int> &banks, const QMap<QString, QVariant> &columns = {})
    {
        const int id = db.builder().addTestGroup(QStringLiteral("Exam %1").arg(++m_groups), columns);
        for (int bank : banks)
            db.builder().linkBank(id, bank);
        return id;
    }

    // Starts an attempt, confirming "Are you ready to begin testing?".
    bool begin(int groupId, std::optional<quint32> seed = 1)
    {
        frm.session().setFixedSeed(seed);
        hook.answer(DialogResult::OK);
        return frm.BeginAttempt(group(groupId), student, 0);
    }

    QString question() const { return frm.rvTestName->toPlainText().trimmed(); }
    QString answerText(int row) const { return frm.row(row).rvAns->toPlainText().trimmed(); }
    int shownRows() const
    {
        int n = 0;
        for (int i = 0; i < MaxAnswerRows; ++i)
            n += frm.row(i).pnlAns->isHidden() ? 0 : 1;
        return n;
    }

    // Picks a number in an order box as a student would: open its list, choose, close it.
    bool choose(int row, const QString &number)
    {
        QComboBox *box = frm.row(row).cbOrder;
        box->showPopup();
        const int index = box->findText(number);
        box->hidePopup();
        if (index < 0)
            return false;
        box->setCurrentIndex(index);
        return true;
    }

    // Presses Answer, answering each dialog it shows with OK.
    void answer(int dialogs = 0)
    {
        for (int i = 0; i < dialogs; ++i)
            hook.answer(DialogResult::OK);
        frm.tbtnAnswer->click();
    }

    QVariant attemptValue(const char *column)
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM results_students WHERE ID=?").arg(QString::fromLatin1(column)),
                         {frm.session().attemptId});
    }

    // Runs `inside` once the next modal window is up, then closes it.
    static void whenModalOpens(QDialog *dialog, std::function<void()> inside)
    {
        QTimer::singleShot(0, dialog, [dialog, inside] {
            inside();
            dialog->close();
        });
    }

private:
    int m_groups = 0;
};
