// The test form of the "Test Editor" mode, driven as the author drives it: a form of each
// type shown and typed back unchanged, the markers each type shows, Add/Delete Answer within
// 2..10, Ctrl+digit on the markers, radio markers that exclude each other, the positions an
// order box offers, type changes, the view face and the change signal.

#include "AuthoringForms.h"
#include "TestAuthoring.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "uTestForm.h"
#include "ui/OrderComboBox.h"
#include "ui/RichTextEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

using TestAuthoring::AnswerSlot;
using TestAuthoring::TestForm;
using Type = TestAuthoring::TestType;

namespace {
// A text as the editor stores it, so a shown form reads back byte for byte.
QString stored(const QString &text)
{
    RichTextEditor editor;
    editor.loadField(RichText::PlainTextToRtf(text));
    return editor.fieldValue();
}

// A form of `type` with answers "A1".."An"; `marks`: 1/0 for choice tests, the position for an
// ordered set (0 for an empty box).
TestForm form(Type type, const QList<int> &marks, const QString &points = QStringLiteral("1"))
{
    return MakeTestForm(type, marks, points, QStringLiteral("Question"), stored);
}

// An answer slot as an empty editor types it back.
AnswerSlot emptyAnswer()
{
    AnswerSlot slot;
    slot.rtf = stored(QString());
    return slot;
}

QString plain(const QString &rtf)
{
    return RichText::RichFieldPlainText(rtf);
}

QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Which marker panels of the shown slots are visible: "r", "c", "o" or "-" per slot.
QString markers(const TfrmTestForm &w)
{
    QString shown;
    for (int i = 0; i < TestAuthoring::MaxAnswers; ++i) {
        const TfrmTestForm::Slot &s = w.answerSlot(i);
        if (!s.pnlAns->isVisibleTo(&w))
            continue;
        shown += s.pnlRadioAns->isVisibleTo(&w) ? u'r'
                 : s.pnlChbAns->isVisibleTo(&w) ? u'c'
                 : s.pnlCbOrder->isVisibleTo(&w) ? u'o'
                                                  : u'-';
    }
    return shown;
}

void showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}
} // namespace

Q_DECLARE_METATYPE(TestAuthoring::TestForm)

class AdminTestFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<TestForm>("shown");
        QTest::newRow("single choice") << form(Type::SingleChoice, {0, 1, 0}, QStringLiteral("3"));
        QTest::newRow("multiple choice") << form(Type::MultipleChoice, {1, 0, 1, 1});
        TestForm essay = form(Type::Essay, {}, QStringLiteral("255"));
        essay.introductionRtf = stored(QStringLiteral("Intro"));
        essay.explanationMode = TestAuthoring::ExplanationMode::Extended;
        essay.explanationRightRtf = stored(QStringLiteral("Right"));
        essay.explanationWrongRtf = stored(QStringLiteral("Wrong"));
        QTest::newRow("essay, introduction and explanations kept") << essay;
        QTest::newRow("ordered set, one box empty") << form(Type::OrderedSet, {2, 0, 1});
        QList<int> ten;
        for (int n = 10; n >= 1; --n)
            ten << n;
        QTest::newRow("ordered set of ten") << form(Type::OrderedSet, ten);
    }
    void roundTrip()
    {
        QFETCH(TestForm, shown);
        TfrmTestForm w;
        w.setForm(shown);
        QCOMPARE(w.typedForm(), shown);
        w.setEditing(false);
        QCOMPARE(w.typedForm(), shown);
        QCOMPARE(w.lblTestTypeView->text(), QuestionTypes::Name(shown.type));
        QCOMPARE(w.lblTestPointsView->text(), QStringLiteral("Test Points: ") + shown.points);
    }

    void markersPerType_data()
    {
        QTest::addColumn<TestForm>("shown");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("answersGroup");
        QTest::newRow("single") << form(Type::SingleChoice, {1, 0, 0}) << "rrr" << true;
        QTest::newRow("multiple") << form(Type::MultipleChoice, {1, 0}) << "cc" << true;
        QTest::newRow("essay") << form(Type::Essay, {}) << "" << false;
        QTest::newRow("ordered") << form(Type::OrderedSet, {1, 2, 3, 4}) << "oooo" << true;
    }
    void markersPerType()
    {
        QFETCH(TestForm, shown);
        QFETCH(QString, expected);
        QFETCH(bool, answersGroup);
        TfrmTestForm w;
        w.setForm(shown);
        QCOMPARE(markers(w), expected);
        QCOMPARE(w.gbAnswers->isVisibleTo(&w), answersGroup);
        QCOMPARE(w.lblTestTypeEdit->text(), QuestionTypes::Name(shown.type));
        QVERIFY(w.typeAction(shown.type)->isChecked());
    }

    // A new test is Single Choice with two empty answers; Add Answer stops at ten and Delete
    // Answer at two, both off (and doing nothing) beyond; Delete removes the last answer even
    // when another one has the focus, and an essay offers neither.
    void addAndDeleteAnswer()
    {
        TfrmTestForm w;
        showActive(w);
        QCOMPARE(w.typedForm().answers, (QList<AnswerSlot>{emptyAnswer(), emptyAnswer()}));
        QCOMPARE(w.edtTestPointsEdit->value(), 1);
        QVERIFY(w.actAddAnswer->isEnabled());
        QVERIFY(!w.actDeleteAnswer->isEnabled());

        QSignalSpy changed(&w, &TfrmTestForm::changed);
        for (int n = 3; n <= 10; ++n) {
            w.actAddAnswer->trigger();
            QCOMPARE(w.typedForm().answers.size(), n);
            QTRY_VERIFY(w.answerSlot(n - 1).rvAns->textEdit()->hasFocus());
        }
        QCOMPARE(changed.count(), 8);
        QVERIFY(!w.actAddAnswer->isEnabled());
        QVERIFY(w.actDeleteAnswer->isEnabled());
        w.actAddAnswer->trigger();
        QCOMPARE(w.typedForm().answers.size(), 10);
        QCOMPARE(markers(w), QString(10, u'r'));

        w.answerSlot(2).rvAns->textEdit()->setFocus();
        QTest::keyClicks(w.answerSlot(2).rvAns->textEdit(), QStringLiteral("third"));
        QTest::keyClicks(w.answerSlot(9).rvAns->textEdit(), QStringLiteral("tenth"));
        w.answerSlot(2).rvAns->textEdit()->setFocus();
        w.actDeleteAnswer->trigger();
        QCOMPARE(w.typedForm().answers.size(), 9);
        QCOMPARE(plain(w.typedForm().answers.at(2).rtf), QStringLiteral("third"));
        QVERIFY(!w.answerSlot(9).pnlAns->isVisibleTo(&w));

        while (w.actDeleteAnswer->isEnabled())
            w.actDeleteAnswer->trigger();
        QCOMPARE(w.typedForm().answers.size(), 2);
        w.actDeleteAnswer->trigger();
        QCOMPARE(w.typedForm().answers.size(), 2);
        // A slot added again starts empty.
        w.actAddAnswer->trigger();
        QCOMPARE(w.typedForm().answers.at(2), emptyAnswer());

        w.typeAction(Type::Essay)->trigger();
        QVERIFY(!w.actAddAnswer->isEnabled());
        QVERIFY(!w.actDeleteAnswer->isEnabled());
    }

    // Ctrl+N (Ctrl+0 for the tenth) marks a single-choice answer alone and toggles a
    // multiple-choice one, from any control of the form; other modifiers, slots not shown,
    // other types and the view face leave the marks alone.
    void ctrlDigitMarks()
    {
        TfrmTestForm w;
        w.setForm(form(Type::SingleChoice, {1, 0, 0}));
        showActive(w);
        QTextEdit *question = w.rvTest->textEdit();
        question->setFocus();
        QTest::keyClick(question, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w.typedForm(), form(Type::SingleChoice, {0, 1, 0}));
        // (On a marker, so the question takes no character from these.)
        QRadioButton *marker = w.answerSlot(0).rbAns;
        marker->setFocus();
        QTest::keyClick(marker, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(marker, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(marker, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w.typedForm(), form(Type::SingleChoice, {0, 1, 0}));

        QList<int> ten(10, 0);
        w.setForm(form(Type::SingleChoice, ten));
        QTest::keyClick(w.answerSlot(4).rvAns->textEdit(), Qt::Key_0, Qt::ControlModifier);
        ten[9] = 1;
        QCOMPARE(w.typedForm(), form(Type::SingleChoice, ten));

        w.setForm(form(Type::MultipleChoice, {1, 0, 0}));
        QTest::keyClick(question, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(w.typedForm(), form(Type::MultipleChoice, {1, 0, 1}));
        QTest::keyClick(question, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w.typedForm(), form(Type::MultipleChoice, {0, 0, 1}));

        w.setForm(form(Type::OrderedSet, {2, 1}));
        QTest::keyClick(question, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w.typedForm(), form(Type::OrderedSet, {2, 1}));

        w.setForm(form(Type::MultipleChoice, {0, 0}));
        w.setEditing(false);
        QTest::keyClick(question, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w.typedForm(), form(Type::MultipleChoice, {0, 0}));
    }

    // The radio markers sit on panels of their own; clicking one (mouse or Space) clears the
    // others, so a typed single choice never has two marks.
    void singleChoiceExcludes()
    {
        TfrmTestForm w;
        w.setForm(form(Type::SingleChoice, {1, 0, 0}));
        showActive(w);
        QTest::mouseClick(w.answerSlot(2).rbAns, Qt::LeftButton);
        QCOMPARE(w.typedForm(), form(Type::SingleChoice, {0, 0, 1}));
        w.answerSlot(1).rbAns->setFocus();
        QTest::keyClick(w.answerSlot(1).rbAns, Qt::Key_Space);
        QCOMPARE(w.typedForm(), form(Type::SingleChoice, {0, 1, 0}));
        // Clicking the marked one keeps it marked.
        QTest::mouseClick(w.answerSlot(1).rbAns, Qt::LeftButton);
        QCOMPARE(w.typedForm(), form(Type::SingleChoice, {0, 1, 0}));
        QVERIFY(TestAuthoring::CheckRightAnswers(w.typedForm()));
    }

    // An opening order box offers the empty entry, its own position and those no other box
    // holds, 10 after 9; a position picked is typed back.
    void orderBoxOffers()
    {
        TfrmTestForm w;
        w.setForm(form(Type::OrderedSet, {0, 1, 3, 0}));
        showActive(w);
        OrderComboBox *first = w.answerSlot(0).cbOrder;
        first->showPopup();
        QCOMPARE(items(first), (QStringList{QString(), QStringLiteral("2"), QStringLiteral("4")}));
        first->hidePopup();
        OrderComboBox *third = w.answerSlot(2).cbOrder;
        third->showPopup();
        QCOMPARE(items(third), (QStringList{QString(), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
        QCOMPARE(third->currentText(), QStringLiteral("3"));
        third->hidePopup();

        QSignalSpy changed(&w, &TfrmTestForm::changed);
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down); // from the empty entry to the first free position
        QCOMPARE(first->currentText(), QStringLiteral("2"));
        QCOMPARE(w.typedForm(), form(Type::OrderedSet, {2, 1, 3, 0}));
        QVERIFY(!changed.isEmpty());

        w.setForm(form(Type::OrderedSet, QList<int>(10, 0)));
        w.answerSlot(9).cbOrder->showPopup();
        const QStringList ten = items(w.answerSlot(9).cbOrder);
        QCOMPARE(ten.size(), 11);
        QCOMPARE(ten.mid(9), (QStringList{QStringLiteral("9"), QStringLiteral("10")}));
        w.answerSlot(9).cbOrder->hidePopup();
    }

    // A type change drops the marks and keeps the texts, also across an essay; a stored essay
    // turned into a choice test gets two empty answers. The type button cycles the types.
    void typeChanges()
    {
        TfrmTestForm w;
        w.setForm(form(Type::MultipleChoice, {1, 0, 1}));
        QSignalSpy changed(&w, &TfrmTestForm::changed);
        w.typeAction(Type::Essay)->trigger();
        QVERIFY(!w.gbAnswers->isVisibleTo(&w));
        QCOMPARE(w.lblTestTypeEdit->text(), QStringLiteral("Essay"));
        w.typeAction(Type::MultipleChoice)->trigger();
        QCOMPARE(w.typedForm(), form(Type::MultipleChoice, {0, 0, 0}));
        QCOMPARE(changed.count(), 2);
        w.typeAction(Type::MultipleChoice)->trigger();
        QCOMPARE(changed.count(), 2);

        w.setForm(form(Type::Essay, {}));
        w.typeAction(Type::SingleChoice)->trigger();
        QCOMPARE(w.typedForm().answers, (QList<AnswerSlot>{emptyAnswer(), emptyAnswer()}));
        QCOMPARE(markers(w), QStringLiteral("rr"));

        const QList<Type> cycle = {Type::MultipleChoice, Type::Essay, Type::OrderedSet, Type::SingleChoice};
        for (Type next : cycle) {
            w.tbtnTestType->click();
            QCOMPARE(w.typedForm().type, next);
            QVERIFY(w.typeAction(next)->isChecked());
        }
    }

    // The view face shows the view bar and takes no input; the edit face the edit bar.
    void viewFace()
    {
        TfrmTestForm w;
        w.setForm(form(Type::SingleChoice, {1, 0, 0}));
        w.setBankScore(12);
        w.setEditing(false);
        QVERIFY(w.rvTest->textEdit()->isReadOnly());
        // The answers stay readable (not grayed), only read-only; the markers take no clicks.
        QVERIFY(w.pnlAnswersText->isEnabled());
        QVERIFY(w.answerSlot(0).rvAns->textEdit()->isReadOnly());
        QVERIFY(!w.pnlAnswerTypes->isEnabled());
        QVERIFY(!w.pnlTBEdit->isVisibleTo(&w));
        QVERIFY(w.pnlTBView->isVisibleTo(&w));
        QVERIFY(!w.actAddAnswer->isEnabled());
        QVERIFY(!w.typeAction(Type::Essay)->isEnabled());
        QCOMPARE(w.lblTestBankScoreView->text(), QStringLiteral("Test Bank Score: 12"));
        w.typeAction(Type::Essay)->trigger();
        QCOMPARE(w.typedForm(), form(Type::SingleChoice, {1, 0, 0}));

        w.setEditing(true);
        QVERIFY(!w.rvTest->textEdit()->isReadOnly());
        QVERIFY(!w.answerSlot(0).rvAns->textEdit()->isReadOnly());
        QVERIFY(w.pnlAnswersText->isEnabled());
        QVERIFY(w.pnlTBEdit->isVisibleTo(&w));
        QVERIFY(!w.pnlTBView->isVisibleTo(&w));
        QVERIFY(w.actAddAnswer->isEnabled());
        QVERIFY(!w.answerSlot(0).rvAns->editToolBar()->isVisibleTo(&w));
    }

    // Filling the form is not an edit; typing, marking and the points are.
    void changeSignal()
    {
        TfrmTestForm w;
        QSignalSpy changed(&w, &TfrmTestForm::changed);
        w.setForm(form(Type::MultipleChoice, {1, 0}, QStringLiteral("5")));
        QVERIFY(changed.isEmpty());
        QTest::keyClicks(w.answerSlot(1).rvAns->textEdit(), QStringLiteral("x"));
        QVERIFY(!changed.isEmpty());
        changed.clear();
        QTest::mouseClick(w.answerSlot(1).chbAns, Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        w.edtTestPointsEdit->setValue(7);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(w.typedForm().points, QStringLiteral("7"));
        QCOMPARE(w.typedForm().answers.at(1).right, true);
    }

    // The marks come from the form, whatever was shown before: a cleared form or an essay
    // leaves the answers group hidden when the next test is set.
    void marksShowAfterHiddenAnswers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("marks");
        QTest::newRow("single choice") << int(Type::SingleChoice) << QList<int>{0, 1, 0};
        QTest::newRow("multiple choice") << int(Type::MultipleChoice) << QList<int>{1, 0, 1};
    }
    void marksShowAfterHiddenAnswers()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, marks);
        for (const TestForm &before : {form(Type::Essay, {}), TestForm{}}) {
            TfrmTestForm w;
            w.setEditing(false);
            w.show();
            w.setForm(before);
            w.gbAnswers->hide(); // as the editor's cleared form leaves it
            w.setForm(form(Type(type), marks));
            QVERIFY(w.gbAnswers->isVisible());
            for (int i = 0; i < marks.size(); ++i) {
                const TfrmTestForm::Slot &slot = w.answerSlot(i);
                const QAbstractButton *marker = Type(type) == Type::SingleChoice
                                                    ? static_cast<QAbstractButton *>(slot.rbAns)
                                                    : static_cast<QAbstractButton *>(slot.chbAns);
                QVERIFY(marker->isVisible());
                QCOMPARE(marker->isChecked(), marks.at(i) == 1);
            }
            QCOMPARE(w.typedForm().answers, form(Type(type), marks).answers);
        }
    }

    // Points the box cannot show (stored outside 1..255, or none) are given back as stored
    // until the author changes the box.
    void storedPointsStayUntilTyped()
    {
        TfrmTestForm w;
        TestForm f = form(Type::SingleChoice, {1, 0}, QStringLiteral("0"));
        f.storedPoints = QVariant(0);
        w.setForm(f);
        QCOMPARE(w.edtTestPointsEdit->value(), TestAuthoring::MinPoints);
        QCOMPARE(w.typedForm().storedPoints, std::optional<QVariant>(QVariant(0)));
        QCOMPARE(w.typedForm().points, QStringLiteral("0"));
        // Other edits keep them.
        w.answerSlot(1).rbAns->click();
        QCOMPARE(w.typedForm().storedPoints, std::optional<QVariant>(QVariant(0)));

        w.edtTestPointsEdit->setValue(4);
        QVERIFY(!w.typedForm().storedPoints);
        QCOMPARE(w.typedForm().points, QStringLiteral("4"));
        // A form set again starts untouched.
        w.setForm(f);
        QCOMPARE(w.typedForm().storedPoints, std::optional<QVariant>(QVariant(0)));
    }

    // A font name or size the boxes cannot take is answered with a beep in every editor of
    // the form, and applies nothing.
    void refusedFontBeeps()
    {
        int beeps = 0;
        const auto previous = RichTextEditor::SetBeepHook([&beeps] { ++beeps; });
        const auto restore = qScopeGuard([&] { RichTextEditor::SetBeepHook(previous); });
        TfrmTestForm w;
        QList<RichTextEditor *> editors{w.rvTest};
        for (int i = 0; i < TestAuthoring::MaxAnswers; ++i)
            editors << w.answerSlot(i).rvAns;
        for (RichTextEditor *editor : std::as_const(editors)) {
            beeps = 0;
            editor->fontBox()->lineEdit()->setText(QStringLiteral("No Such Font Family 123"));
            QTest::keyClick(editor->fontBox(), Qt::Key_Return);
            editor->fontSizeBox()->lineEdit()->setText(QStringLiteral("1.5"));
            QTest::keyClick(editor->fontSizeBox(), Qt::Key_Return);
            QVERIFY2(beeps == 2, qPrintable(editor->objectName()));
            QVERIFY(editor->document()->isEmpty());
        }
    }

    // What a desktop driver finds by name.
    void accessibleNames()
    {
        TfrmTestForm w;
        QCOMPARE(w.rvTest->textEdit()->accessibleName(), QStringLiteral("Question"));
        QCOMPARE(w.edtTestPointsEdit->accessibleName(), QStringLiteral("Test Points:"));
        QCOMPARE(w.tbtnTestType->accessibleName(), QStringLiteral("Question Type"));
        const TfrmTestForm::Slot &tenth = w.answerSlot(9);
        QCOMPARE(tenth.rvAns->objectName(), QStringLiteral("rvAns10"));
        QCOMPARE(tenth.rvAns->textEdit()->accessibleName(), QStringLiteral("Answer 10"));
        QCOMPARE(tenth.rbAns->objectName(), QStringLiteral("rbAns10"));
        QCOMPARE(w.answerSlot(0).cbOrder->objectName(), QStringLiteral("cbOrder01"));
        QCOMPARE(w.answerSlot(0).pnlChbAns->objectName(), QStringLiteral("pnlChbAns01"));
        QCOMPARE(w.actAddAnswer->text(), QStringLiteral("Add Answer"));
        QCOMPARE(w.actDeleteAnswer->text(), QStringLiteral("Delete Answer"));
    }
};

QUORINTH_TEST_MAIN(AdminTestFormTest)
#include "test_admin_test_form.moc"
