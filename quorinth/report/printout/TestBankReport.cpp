#include "TestBankReport.h"

#include "AuthoringQueries.h"
#include "PrintoutLayout.h"
#include "PrintoutQueries.h"
#include "richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>
#include <optional>
#include <limits>
#include <memory>

namespace TestBankReport {

namespace {

using PrintoutLayout::BankBlock;
using PrintoutLayout::BankField;
using PrintoutLayout::PrintedParts;
using PrintoutQueries::PrintedBank;
using PrintoutQueries::PrintedTest;

// Report units: pixels at 96 per inch.
constexpr double UnitsPerInch = 96;
constexpr double TitleHeight = 40;
constexpr double FooterHeight = 24;
constexpr double RowHeight = 20;
constexpr double NumberRowHeight = 30;
constexpr double LabelWidth = 160;
constexpr double BankLabelLeft = 10, BankValueLeft = 125;
constexpr double BoxLeft = 4, BoxSize = 12;
constexpr double AnswerNoLeft = 24, AnswerTextLeft = 64;
constexpr int TextPixels = 13; // 10 points at 96 per inch
constexpr double SliceEdge = 0.01;

QFont textFont(int pixels = TextPixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Rich documents are laid out for this device, so they measure the same in report units on
// every screen and printer.
QPaintDevice *unitDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(UnitsPerInch / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

std::unique_ptr<QTextDocument> richDocument(const QVariant &stored, double width)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(unitDevice());
    QFont font;
    font.setPointSize(10);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(2);
    RichText::LoadRichTextFromField(*doc, stored);
    doc->setTextWidth(width);
    return doc;
}

// Places blocks on pages and, when it has a painter, draws them; without one it only counts
// the pages, so the footer can say "N / M" on the drawing run.
class Writer
{
public:
    using Draw = std::function<void(QPainter &, const QRectF &visible)>;

    Writer(double width, double bodyHeight, QPagedPaintDevice *device = nullptr, QPainter *painter = nullptr,
           int totalPages = 0)
        : m_width(width), m_flow(bodyHeight), m_device(device), m_painter(painter), m_totalPages(totalPages)
    {
    }

    double width() const { return m_width; }
    bool drawing() const { return m_painter != nullptr; }
    int pages() const { return m_flow.pageCount(); }
    void breakPage()
    {
        flushPending(0);
        m_flow.breakPage();
    }

    // A block that must not end a page alone (a test's number row): it is placed with the
    // next block, on the next page when that one would not start beside it.
    void putWithNext(double height, const Draw &draw)
    {
        flushPending(0);
        m_pending = Pending{height, draw};
    }

    void put(double height, const Draw &draw, const PrintoutLayout::FitCut &fitCut = {})
    {
        flushPending(height);
        for (const PrintoutLayout::Piece &piece : m_flow.place(height, fitCut)) {
            if (!m_painter)
                continue;
            turnTo(piece.page);
            m_painter->save();
            m_painter->translate(0, piece.top - piece.offset);
            const QRectF visible(0, piece.offset, m_width, piece.height);
            m_painter->setClipRect(visible);
            draw(*m_painter, visible);
            m_painter->restore();
        }
    }

    void finish()
    {
        flushPending(0);
        if (!m_painter)
            return;
        turnTo(m_flow.pageCount() - 1);
        drawFooter();
    }

private:
    struct Pending {
        double height;
        Draw draw;
    };

    // Places the block waiting for its next one, `next` high (0: there is none).
    void flushPending(double next)
    {
        if (!m_pending)
            return;
        const Pending pending = *m_pending;
        m_pending.reset();
        m_flow.keepTogether(pending.height, next);
        put(pending.height, pending.draw);
    }

    void turnTo(int page)
    {
        while (m_current < page) {
            drawFooter();
            m_device->newPage();
            ++m_current;
        }
    }

    void drawFooter()
    {
        m_painter->save();
        m_painter->setFont(textFont());
        m_painter->setPen(Qt::black);
        m_painter->drawText(QRectF(0, m_flow.pageHeight(), m_width, FooterHeight), Qt::AlignRight | Qt::AlignBottom,
                            QStringLiteral("%1 / %2").arg(m_current + 1).arg(m_totalPages));
        m_painter->restore();
    }

    double m_width;
    PrintoutLayout::PageFlow m_flow;
    QPagedPaintDevice *m_device;
    QPainter *m_painter;
    int m_totalPages;
    int m_current = 0;
    std::optional<Pending> m_pending;
};

void drawLabel(QPainter &p, const QRectF &rect, const QString &text, bool bold, int flags = Qt::AlignVCenter)
{
    p.setFont(textFont(TextPixels, bold));
    p.setPen(Qt::black);
    p.drawText(rect, Qt::AlignLeft | flags, text);
}

// A label with a one-line value beside it.
void putRow(Writer &w, const QString &label, const QString &value)
{
    w.put(RowHeight, [&](QPainter &p, const QRectF &) {
        drawLabel(p, QRectF(0, 0, LabelWidth, RowHeight), label, true);
        drawLabel(p, QRectF(LabelWidth, 0, w.width() - LabelWidth, RowHeight), value, false);
    });
}

// A cut through a line of the document moves up to the line's top, so no line is shared by
// two pages.
double cutBetweenLines(const QTextDocument &doc, double y)
{
    double cut = y;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (layout->lineCount() == 0)
            continue;
        // The layout's own position counts from its table cell; the bounding rectangle from
        // the document's top.
        const double blockTop = doc.documentLayout()->blockBoundingRect(block).top() - layout->lineAt(0).y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double top = blockTop + line.y();
            if (top < cut && top + line.height() > cut)
                cut = top;
        }
    }
    return cut;
}

// Something drawn at `left` (a label, a box) beside a rich document starting at `textLeft`.
void putRich(Writer &w, const QVariant &stored, double textLeft, const std::function<void(QPainter &)> &beside)
{
    const std::unique_ptr<QTextDocument> doc = richDocument(stored, w.width() - textLeft);
    const double height = std::max(RowHeight, doc->size().height());
    w.put(height, [&](QPainter &p, const QRectF &visible) {
        beside(p);
        p.translate(textLeft, 0);
        // A line ending exactly on the slice's top counts as touching it and would be drawn
        // again, clipped away but still in the file's text; the hair less keeps it out.
        doc->drawContents(&p, visible.translated(-textLeft, 0).adjusted(0, SliceEdge, 0, -SliceEdge));
    }, [&](double y) { return cutBetweenLines(*doc, y); });
}

void putTitle(Writer &w, const QString &title)
{
    w.put(TitleHeight, [&](QPainter &p, const QRectF &) {
        p.setFont(textFont(21, true));
        p.setPen(QColor(0, 0, 128));
        p.drawText(QRectF(0, 0, w.width(), TitleHeight), Qt::AlignCenter | Qt::TextWordWrap, title);
    });
}

void putBank(Writer &w, const BankBlock &block, const PrintedBank &bank)
{
    w.put(block.height, [&](QPainter &p, const QRectF &) {
        for (const PrintoutLayout::BankRow &row : block.rows) {
            QString label, value;
            switch (row.field) {
            case BankField::Name:
                label = QStringLiteral("Test Bank:"), value = bank.name;
                break;
            case BankField::Author:
                label = QStringLiteral("Author:"), value = bank.author;
                break;
            case BankField::Description:
                label = QStringLiteral("Description:"), value = bank.description;
                break;
            case BankField::TestCount:
                label = QStringLiteral("Test Count:"), value = QString::number(bank.testCount);
                break;
            case BankField::Score:
                label = QStringLiteral("Score:"), value = QString::number(bank.score);
                break;
            }
            const double height = PrintoutLayout::BankRowHeight * row.rows;
            const int flags = row.rows > 1 ? Qt::AlignTop | Qt::TextWordWrap : Qt::AlignVCenter;
            drawLabel(p, QRectF(BankLabelLeft, row.top, BankValueLeft - BankLabelLeft, height), label, true, flags);
            drawLabel(p, QRectF(BankValueLeft, row.top, w.width() - BankValueLeft - BankLabelLeft, height), value,
                      false, flags);
        }
        if (block.ruleTop)
            p.drawLine(QPointF(0, *block.ruleTop), QPointF(w.width(), *block.ruleTop));
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1, 1, w.width() - 2, block.height - 2));
    });
}

void putNumber(Writer &w, const PrintedParts &parts, int number)
{
    w.putWithNext(NumberRowHeight, [&w, parts, number](QPainter &p, const QRectF &) {
        if (parts.questionNo) {
            p.setFont(textFont(14, true));
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, w.width(), 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1.").arg(number));
        }
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(0, 23), QPointF(w.width(), 23));
        p.drawLine(QPointF(0, 26), QPointF(w.width(), 26));
    });
}

void putAnswer(Writer &w, const PrintedParts &parts, int number, const AuthoringQueries::AnswerRow &answer)
{
    const bool crossed = parts.rightAnswers && PrintoutQueries::IsCrossed(answer.correct);
    putRich(w, answer.text, AnswerTextLeft, [&](QPainter &p) {
        const QRectF box(BoxLeft, 4, BoxSize, BoxSize);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        // A letter rather than two strokes, so the cross reads in the PDF's text as well.
        if (crossed) {
            p.setFont(textFont(12, true));
            p.drawText(box, Qt::AlignCenter, QStringLiteral("X"));
        }
        if (parts.answerNo)
            drawLabel(p, QRectF(AnswerNoLeft, 0, AnswerTextLeft - AnswerNoLeft, RowHeight),
                      QStringLiteral("%1.").arg(number), false);
    });
}

bool putTest(Writer &w, const QSqlDatabase &db, const PrintedParts &parts, int number, const PrintedTest &test,
             QString *error)
{
    putNumber(w, parts, number);
    if (parts.questionType)
        putRow(w, QStringLiteral("Question Type:"), test.typeName);
    if (parts.questionPoints)
        putRow(w, QStringLiteral("Question Points:"), test.points.toString());
    const auto label = [](const QString &text) {
        return [text](QPainter &p) { drawLabel(p, QRectF(0, 0, LabelWidth, RowHeight), text, true); };
    };
    if (parts.questionIntroduction)
        putRich(w, test.introduction, LabelWidth, label(QStringLiteral("Question Introduction:")));
    if (parts.question)
        putRich(w, test.question, LabelWidth, label(QStringLiteral("Question:")));
    if (parts.answersCount)
        putRow(w, QStringLiteral("Answers Count:"), QString::number(test.answerCount));
    if (!parts.answers || test.answerCount == 0)
        return true;
    QList<AuthoringQueries::AnswerRow> answers;
    if (!AuthoringQueries::ReadAnswers(db, test.id, std::numeric_limits<int>::max(), &answers, error))
        return false;
    for (qsizetype i = 0; i < answers.size(); ++i)
        putAnswer(w, parts, int(i) + 1, answers[i]);
    return true;
}

bool putReport(Writer &w, const QSqlDatabase &db, const PrintedParts &parts, const BankBlock &block,
               const QList<PrintedBank> &banks, Summary *summary, QString *error)
{
    *summary = {};
    putTitle(w, parts.title);
    for (qsizetype b = 0; b < banks.size(); ++b) {
        if (block.shown) {
            // Every bank starts on a page of its own; the first follows the title.
            if (b > 0)
                w.breakPage();
            putBank(w, block, banks[b]);
        }
        QList<PrintedTest> tests;
        if (!PrintoutQueries::ReadTests(db, banks[b].id, &tests, error))
            return false;
        for (qsizetype t = 0; t < tests.size(); ++t)
            if (!putTest(w, db, parts, int(t) + 1, tests[t], error))
                return false;
        summary->tests += int(tests.size());
    }
    w.finish();
    summary->banks = int(banks.size());
    summary->pages = w.pages();
    return true;
}

} // namespace

QString NothingToShowMessage()
{
    return QStringLiteral("Nothing to show!");
}

bool Print(const QSqlDatabase &db, const PrintoutChoices &choices, QPagedPaintDevice *device, QString *error)
{
    Summary summary;
    return Print(db, choices, device, &summary, error);
}

bool Print(const QSqlDatabase &db, const PrintoutChoices &choices, QPagedPaintDevice *device, Summary *summary,
           QString *error)
{
    *summary = {};
    QList<PrintedBank> banks;
    if (!choices.NothingToShow() && !PrintoutQueries::ReadBanks(db, choices, &banks, error))
        return false;
    // No bank to print (none chosen, or none in the database) is as empty as no field.
    if (banks.isEmpty()) {
        if (error)
            *error = NothingToShowMessage();
        return false;
    }
    // The layout's standard mode keeps the margins on a printer that was set to full page.
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::StandardMode);
    device->setPageLayout(layout);
    const QRectF body = device->pageLayout().paintRect(QPageLayout::Inch);
    const double width = body.width() * UnitsPerInch;
    const double bodyHeight = body.height() * UnitsPerInch - FooterHeight;
    const PrintedParts parts = PrintoutLayout::PartsOf(choices);
    const BankBlock block = PrintoutLayout::BankBlockLayout(choices);

    // First the page count, then the drawing: both runs lay out the same blocks the same way.
    Writer counter(width, bodyHeight);
    Summary counted;
    if (!putReport(counter, db, parts, block, banks, &counted, error))
        return false;

    QPainter painter;
    if (!painter.begin(device)) {
        if (error)
            *error = QCoreApplication::translate("TestBankReport", "The printout could not be started on the printer.");
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // A printer's and a PDF writer's resolution alike.
    const double dotsPerInch = device->logicalDpiX();
    painter.scale(dotsPerInch / UnitsPerInch, dotsPerInch / UnitsPerInch);
    Writer writer(width, bodyHeight, device, &painter, counted.pages);
    const bool ok = putReport(writer, db, parts, block, banks, summary, error);
    painter.end();
    return ok;
}

} // namespace TestBankReport
