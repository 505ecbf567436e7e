#pragma once
// The reader's intermediate document: what an RTF text says, before it becomes a QTextDocument or
// plain text. Both outputs walk the same model, so the fast plain-text path and the document
// always agree.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

namespace RichText::Rtf {

// The optional hyphen (\- in RTF): a place where a word may be broken, shown only when a line
// breaks there.
constexpr char16_t SoftHyphen = 0x00AD;

// Characters of a document's text that its plain text leaves out: the object mark of a picture
// and the optional hyphen, which shows nothing in a line that does not break at it (grids and
// messages show one line; searching and counting words must not see it).
constexpr bool LeftOutOfPlainText(char16_t c) { return c == 0xFFFC || c == SoftHyphen; }

struct CharFmt {
    int font = -1;         // index into Model::fonts, -1 = none
    int halfPoints = 24;   // \fs
    int fg = -1;           // index into Model::colors, -1 = automatic
    int bg = -1;
    int link = -1;         // index into Model::links
    std::uint8_t bold = 0, italic = 0, underline = 0, strike = 0;
    std::uint8_t valign = 0;  // 0 normal, 1 superscript, 2 subscript
    std::uint8_t hidden = 0;
    bool operator==(const CharFmt &) const = default;
};

struct ParaFmt {
    int align = 0;   // 0 left, 1 centre, 2 right, 3 justify
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;   // twips
    int ls = 0, ilvl = 0;   // list override number (\ls) and level (\ilvl)
    int pnKind = 0;         // legacy \pn: 0 none, else 1 + list nfc
    int pnLevel = 0;
    bool intbl = false;
    int itap = 0;
    bool pageBreakBefore = false;
};

enum class ItemKind : std::uint8_t { Paragraph, Table };
struct Item {
    ItemKind kind;
    int index;   // into Model::paragraphs or Model::tables
};
using Container = std::vector<Item>;

struct Run {
    int start = 0;    // from the start of the paragraph's text
    int length = 0;
    CharFmt fmt;
    int image = -1;   // index into Model::images: the run is one object character
};

struct Paragraph {
    // The paragraph's text is Model::text from start, length characters: U+2028 for \line,
    // U+FFFC for a picture. One buffer for all paragraphs saves an allocation per paragraph.
    qsizetype start = 0;
    qsizetype length = 0;
    std::vector<Run> runs;   // empty in text-only mode
    ParaFmt fmt;
    CharFmt endFmt;          // character format at the paragraph mark
};

struct CellDef {
    int right = 0;   // \cellx, twips
    bool vFirst = false, vCont = false, hFirst = false, hCont = false;
    int shading = -1;   // \clcbpat colour index
};

struct RowDef {
    int left = 0;
    std::vector<CellDef> cells;
};

struct Cell {
    Container items;
};

struct Row {
    std::vector<Cell> cells;
    RowDef def;
};

struct Table {
    std::vector<Row> rows;
};

struct Image {
    enum Kind { Png, Jpeg, Other } kind = Other;
    QByteArray data;
    int picw = 0, pich = 0;           // \picw \pich
    int goalw = 0, goalh = 0;         // \picwgoal \pichgoal, twips
    int scalex = 100, scaley = 100;   // percent
};

struct Font {
    int id = 0;
    int charset = -1;
    int codepage = 0;   // resolved code page, 0 = document's
    bool symbol = false;
    QString name;
};

struct ListDef {
    int id = 0;
    std::vector<int> nfc;   // per level; 23 = bullet
    std::vector<char16_t> bullet;   // per level: the character of its \leveltext, 0 when none was read
};

struct Model {
    QString text;   // the text of all paragraphs, one after another
    bool marks = false;   // text holds U+2028, U+FFFC or U+00AD somewhere
    Container body;
    std::vector<Paragraph> paragraphs;
    std::vector<Table> tables;
    std::vector<Image> images;
    std::vector<QString> links;
    std::vector<Font> fonts;
    std::vector<QColor> colors;   // invalid colour = automatic
    std::vector<ListDef> lists;
    std::vector<std::pair<int, int>> overrides;   // \ls -> \listid
    int defaultFont = -1;   // index into fonts of \deff
    bool rich = true;

    const ListDef *listForLs(int ls) const;
    QStringView textOf(const Paragraph &p) const { return QStringView(text).mid(p.start, p.length); }
};

// A table placed on a grid: what both outputs build (merged cells resolved, covered cells dropped).
struct PlacedCell {
    int row = 0, col = 0, rowSpan = 1, colSpan = 1;
    const Cell *cell = nullptr;
    int shading = -1;
};
struct Grid {
    int rows = 0, cols = 0;
    bool flatten = false;   // too large or malformed for a table: cells become plain items
    std::vector<PlacedCell> cells;   // row-major order
    std::vector<int> colWidths;      // twips
};
Grid PlaceTable(const Table &table);

} // namespace RichText::Rtf
