// Property: whatever the rich-text editor's commands make of a document, the column value it
// stores (RTF) reads back with the same text and formatting. Random edit sequences, each from
// a seed of its own (printed on failure; QUORINTH_EDITOR_SEED=<n> replays just that one).
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "ui/RichTextEditor.h"

#include <QAction>
#include <QClipboard>
#include <QImage>
#include <QMap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <random>

using Command = RichTextEditor::Command;

namespace {

// Sequence i uses BaseSeed + i, so the 300 sequences have the seeds 20261214 to 20261513, and the
// number in a failure report is enough to repeat one.
constexpr unsigned BaseSeed = 20261214;
constexpr int SequenceCount = 300;
// Steps are attempts: some picture and table steps do nothing, and an undo may find nothing to
// undo.
constexpr int StepsPerSequence = 40;

// What the round trip must keep of one character (or picture), in comparable form.
QString RunKey(const QTextDocument &doc, const QTextCharFormat &f)
{
    // A picture is described by its pixel size and drawn size, not by its resource name, which
    // belongs to one document and may differ after reading back. Pictures missing from the
    // resources show as 0x0.
    if (f.isImageFormat()) {
        const QTextImageFormat img = f.toImageFormat();
        const QImage held = doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
        return QStringLiteral("[picture %1x%2 shown %3x%4]")
            .arg(held.width()).arg(held.height()).arg(qRound(img.width())).arg(qRound(img.height()));
    }
    // An unset size and an explicit size equal to the default give the same key, so a writer is
    // free to state the default or leave it out.
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
    // Likewise a missing text colour and an explicit black both end up as #000000 below.
    const bool hasFg = f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush;
    const bool hasBg = f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush;
    // Bold red 12 pt text gives "B-- size=12 fg=#ff0000 bg=none". The font family is left out of
    // the key, and no step of a Session changes it.
    return QStringLiteral("%1%2%3 size=%4 fg=%5 bg=%6")
        .arg(f.fontWeight() > QFont::Medium ? QStringLiteral("B") : QStringLiteral("-"))
        .arg(f.fontItalic() ? QStringLiteral("I") : QStringLiteral("-"))
        .arg(f.fontUnderline() ? QStringLiteral("U") : QStringLiteral("-"))
        .arg(size)
        .arg(hasFg ? f.foreground().color().name() : QStringLiteral("#000000"))
        .arg(hasBg ? f.background().color().name() : QStringLiteral("none"));
}

// The document as lines: one per paragraph (where it sits, alignment, list, indent), then one
// per run of characters with equal formatting.
QStringList Describe(const QTextDocument &doc)
{
    QStringList out;
    // Blocks come in document order and include those in table cells, so one loop covers the body
    // and the tables.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        QString where = QStringLiteral("body");
        const QTextCursor at(b);
        // currentTable() gives the innermost table around the paragraph, so the row and column
        // refer to that one.
        if (QTextTable *t = at.currentTable()) {
            const QTextTableCell cell = t->cellAt(b.position());
            where = QStringLiteral("table %1x%2 cell %3,%4").arg(t->rows()).arg(t->columns()).arg(cell.row()).arg(cell.column());
            // A table whose parent frame is itself a table sits in a cell; deeper nesting gets the
            // same single mark.
            if (qobject_cast<QTextTable *>(t->parentFrame()))
                where += QStringLiteral(" (nested)");
        }
        QString list = QStringLiteral("none");
        if (const QTextList *l = b.textList())
            list = QStringLiteral("style %1 level %2").arg(int(l->format().style())).arg(l->format().indent());
        // The margin of a list paragraph is written as 0, because its indent is already described
        // by the list level.
        out << QStringLiteral("paragraph in %1: align %2, list %3, margin %4")
                   .arg(where)
                   .arg(int(RichTextCommands::NormalizedAlignment(bf.alignment())))
                   .arg(list)
                   .arg(b.textList() ? 0 : qRound(bf.leftMargin()));
        QString runText;
        QString runKey;
        // Writes the run collected so far under the key it was collected with, and does nothing
        // when there is no text.
        auto flush = [&] {
            if (!runText.isEmpty())
                out << QStringLiteral("  \"%1\" %2").arg(runText, runKey);
            runText.clear();
        };
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Fragments with the same key are joined, because two documents may split the same
            // text differently. Bold "ab", bold "c" and plain "d" give two lines, "abc" and "d".
            const QString key = RunKey(doc, frag.charFormat());
            if (frag.charFormat().isImageFormat()) {
                // The text before the picture has to be written first to keep the order.
                flush();
                // Identical pictures side by side can share one fragment, so each character in it
                // gets a line of its own.
                for (int i = 0; i < frag.length(); ++i)
                    out << QStringLiteral("  ") + key;
                continue;
            }
            // The flush must come before runKey changes, or the old text would be written with the
            // new format.
            if (key != runKey)
                flush();
            runKey = key;
            runText += frag.text();
        }
        // Writes the last run; an empty paragraph has none and leaves just its paragraph line.
        flush();
    }
    return out;
}

// One random edit sequence through the editor's own commands and cursor.
class Session
{
public:
    // The choices in step() are drawn from this one generator, so the seed decides the sequence.
    explicit Session(unsigned seed) : m_rng(seed) {}

    void run(RichTextEditor &e, int steps)
    {
        for (int i = 0; i < steps; ++i)
            step(e);
    }
    // The edits in order, for the failure report. A step that chose to do nothing leaves no entry.
    const QStringList &log() const { return m_log; }

private:
    // A number from 0 to n - 1; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    void trigger(RichTextEditor &e, Command c, const char *name)
    {
        // The entry is made even if the action is disabled and the trigger has no effect, so the
        // log tells what was tried.
        e.action(c)->trigger();
        m_log << QString::fromLatin1(name);
    }

    void step(RichTextEditor &e)
    {
        // Chosen for what RTF has to escape: its own special characters (braces and the
        // backslash), letters outside ASCII from several scripts, a tab and a lone space.
        static const QStringList words = {
            QStringLiteral("Frage"), QStringLiteral("ä"), QStringLiteral("Straße"), QStringLiteral("Ωμέγα λόγος"),
            QStringLiteral("漢字テスト"), QStringLiteral(" "), QStringLiteral("answer 42"), QStringLiteral("{\\}"),
            QStringLiteral("x"), QStringLiteral("«Ünïcødé»"), QStringLiteral("tab\there"),
        };
        // The arrays are indexed with pick(5) and pick(6), so those numbers must change with the
        // entries. Black is in here to exercise the rule in RunKey() that black equals no colour.
        static const QColor colours[] = {QColor(Qt::red), QColor(0, 0, 128), QColor(0, 128, 0), QColor(Qt::black),
                                         QColor(128, 0, 128)};
        static const char *sizes[] = {"8", "10", "12", "14", "18", "24"};
        QTextEdit *edit = e.textEdit();
        // The number of case labels is the weight: typing has 4 chances in 22, moving the cursor
        // 2, the others 1 each. A new case needs a higher number here.
        switch (pick(22)) {
        case 0: case 1: case 2: case 3: {
            const QString w = words[pick(int(words.size()))];
            edit->insertPlainText(w);
            m_log << QStringLiteral("type \"%1\"").arg(w);
            break;
        }
        case 4:
            // A real key press goes through the editor's key handling, which inserting a newline
            // directly would bypass.
            QTest::keyClick(edit, Qt::Key_Return);
            m_log << QStringLiteral("Enter");
            break;
        case 5: trigger(e, Command::Bold, "bold"); break;
        case 6: trigger(e, Command::Italic, "italic"); break;
        case 7: trigger(e, Command::Underline, "underline"); break;
        case 8: {
            const QColor c = colours[pick(5)];
            e.applyTextColor(c);
            m_log << QStringLiteral("text colour %1").arg(c.name());
            break;
        }
        case 9: {
            const QColor c = colours[pick(5)];
            e.applyBackgroundColor(c);
            m_log << QStringLiteral("background colour %1").arg(c.name());
            break;
        }
        case 10: {
            const char *s = sizes[pick(6)];
            e.applyFontSize(QString::fromLatin1(s));
            m_log << QStringLiteral("size %1").arg(QLatin1String(s));
            break;
        }
        case 11: {
            // The two arrays run in parallel; index k picks a command and its name for the log.
            const Command a[] = {Command::AlignLeft, Command::AlignCenter, Command::AlignRight, Command::Justify};
            const char *n[] = {"align left", "align centre", "align right", "justify"};
            const int k = pick(4);
            trigger(e, a[k], n[k]);
            break;
        }
        case 12:
            if (pick(2)) trigger(e, Command::Bullets, "bullets");
            else trigger(e, Command::Numbering, "numbering");
            break;
        case 13:
            if (pick(2)) trigger(e, Command::IncreaseIndent, "indent +");
            else trigger(e, Command::DecreaseIndent, "indent -");
            break;
        case 14: {
            // Together with the switch this gives 1 chance in 88 per step, or roughly 136 pictures
            // over the 12,000 steps of a full run.
            if (pick(4) != 0)
                break; // pictures are rarer than text
            QImage image(2 + pick(40), 2 + pick(30), QImage::Format_RGB32);
            image.fill(colours[pick(5)]);
            QApplication::clipboard()->setImage(image);
            e.action(Command::Paste)->trigger();
            m_log << QStringLiteral("paste picture %1x%2").arg(image.width()).arg(image.height());
            break;
        }
        case 15: {
            if (pick(3) != 0)
                break; // tables are rarer still
            const int rows = 1 + pick(3), cols = 1 + pick(3);
            e.insertTable(rows, cols);
            m_log << QStringLiteral("table %1x%2").arg(rows).arg(cols);
            break;
        }
        case 16: case 17: {
            QTextCursor c = edit->textCursor();
            // characterCount() includes the final paragraph separator, so the last valid position
            // is one less. In an empty document end is 0 and pick(1) can return just that.
            const int end = e.document()->characterCount() - 1;
            c.setPosition(pick(end + 1));
            edit->setTextCursor(c);
            m_log << QStringLiteral("cursor to %1").arg(c.position());
            break;
        }
        case 18: {
            QTextCursor c = edit->textCursor();
            const int end = e.document()->characterCount() - 1;
            // b may lie before a, which selects backwards, or equal it, which selects nothing.
            const int a = pick(end + 1), b = pick(end + 1);
            c.setPosition(a);
            c.setPosition(b, QTextCursor::KeepAnchor);
            edit->setTextCursor(c);
            m_log << QStringLiteral("select %1..%2").arg(a).arg(b);
            break;
        }
        case 19:
            QTest::keyClick(edit, pick(2) ? Qt::Key_Backspace : Qt::Key_Delete);
            m_log << QStringLiteral("delete key");
            break;
        case 20: {
            // Copy a range and paste it somewhere else (the editor's clipboard form).
            QTextCursor c = edit->textCursor();
            const int end = e.document()->characterCount() - 1;
            // The target is drawn before the copy, which leaves the text as it is, so the position
            // is still valid afterwards. It may fall inside the copied range.
            const int a = pick(end + 1), b = pick(end + 1), to = pick(end + 1);
            c.setPosition(a);
            c.setPosition(b, QTextCursor::KeepAnchor);
            edit->setTextCursor(c);
            e.action(Command::Copy)->trigger();
            c.setPosition(to);
            edit->setTextCursor(c);
            e.action(Command::Paste)->trigger();
            m_log << QStringLiteral("copy %1..%2, paste at %3").arg(a).arg(b).arg(to);
            break;
        }
        case 21:
            trigger(e, Command::Undo, "undo");
            break;
        }
    }

    std::mt19937 m_rng;
    QStringList m_log;
};

// The first line where two descriptions differ, with a little context.
QString FirstDifference(const QStringList &want, const QStringList &got)
{
    // Runs to the longer of the two lists, so a paragraph lost or added at the end is reported
    // against "<nothing>".
    const qsizetype n = std::max(want.size(), got.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString w = i < want.size() ? want[i] : QStringLiteral("<nothing>");
        const QString g = i < got.size() ? got[i] : QStringLiteral("<nothing>");
        // Passing both texts to one arg() call puts them in together, so a percent sign in the
        // first cannot be taken for a place marker.
        if (w != g)
            return QStringLiteral("line %1\n  editor:    %2\n  read back: %3").arg(i).arg(w, g);
    }
    // Empty when the descriptions agree, which happens if just the plain texts differ.
    return QString();
}

} // namespace

class RichEditorRoundTripTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editedDocumentsReadBackAlike()
    {
        QList<unsigned> seeds;
        const QByteArray only = qgetenv("QUORINTH_EDITOR_SEED");
        if (!only.isEmpty())
            seeds << only.toUInt();
        else
            for (int i = 0; i < SequenceCount; ++i)
                seeds << BaseSeed + unsigned(i);

        // How many sequences reached each feature: a generator that never makes one tests nothing.
        QMap<QString, int> reached;
        // These are pieces of the lines that Describe() writes, so a change of wording there must
        // be made here too. "align 4" is centred, "align 8" justified and "style -4" a numbered
        // list, by Qt's own enum values.
        const QStringList features = {QStringLiteral("table "), QStringLiteral("[picture"), QStringLiteral("level 2"),
                                      QStringLiteral("align 4"), QStringLiteral("align 8"), QStringLiteral("style -4"),
                                      QStringLiteral("BIU"), QStringLiteral("fg=#ff0000"), QStringLiteral("bg=#008000"),
                                      QStringLiteral("size=24"), QStringLiteral("margin 24"), QStringLiteral("(nested)")};
        for (unsigned seed : seeds) {
            // A fresh editor for each seed, so no sequence starts from the text or undo history of
            // the one before.
            RichTextEditor editor;
            Session session(seed);
            session.run(editor, StepsPerSequence);
            const QStringList want = Describe(*editor.document());
            const QString all = want.join(QLatin1Char('\n'));
            // Counts sequences, not occurrences: ten tables in one document add 1.
            for (const QString &f : features)
                reached[f] += all.contains(f) ? 1 : 0;

            QTextDocument back;
            QVERIFY(RichText::LoadRichTextFromField(back, editor.fieldValue()));
            const QStringList got = Describe(back);
            // The plain texts are compared as well, as a second view of the document that does not
            // depend on Describe().
            if (want != got || RichText::DocumentPlainText(back) != RichText::DocumentPlainText(*editor.document())) {
                const QString report = QStringLiteral("seed %1 (replay with QUORINTH_EDITOR_SEED=%1)\nedits: %2\n%3")
                                           .arg(seed).arg(session.log().join(QStringLiteral("; ")), FirstDifference(want, got));
                if (!only.isEmpty()) // replaying one seed: show everything
                    qInfo().noquote() << "editor:\n" << want.join(QLatin1Char('\n')) << "\nread back:\n"
                                      << got.join(QLatin1Char('\n')) << "\nRTF:\n" << editor.fieldValue();
                QFAIL(qPrintable(report));
            }
        }
        // A single replayed seed cannot be expected to reach each feature, so this is checked for
        // the full run alone.
        if (only.isEmpty())
            for (const QString &f : features)
                QVERIFY2(reached.value(f) > 0, qPrintable(QStringLiteral("no sequence made \"%1\"").arg(f)));
    }
};

QUORINTH_TEST_MAIN(RichEditorRoundTripTest)
#include "test_rich_editor_roundtrip.moc"
