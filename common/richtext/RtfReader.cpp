// RTF tokenizer and interpreter: RTF text into the reader's model (RtfModel.h).
//
// Robustness: the input is read once, left to right; every loop advances the input or ends.
// Numbers saturate, control words are cut at 32 letters, group states stop growing at
// MaxDepth (deeper braces are only counted), table nesting is capped, and every structure the
// model holds is proportional to the input.
#include "richtext/RtfReader.h"

#include "richtext/RtfCodepage.h"
#include "richtext/RtfModel.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace RichText::Rtf {

namespace {

// Limits stack_, not the braces read: at 512 saved states openGroup stops pushing and counts in
// overflowDepth_ instead, so the groups beyond it share one cur_.
constexpr int MaxDepth = 512;
// Levels run from 1 to 16 and index rowDefs_ and cellProps_ directly, which is why those arrays
// have one element more than this.
constexpr int MaxTableDepth = 16;
// Longer than the longest name in the list, so a word cut to this length cannot match a known one.
constexpr int MaxWordLength = 32;

// The control words the reader knows.
// hich, loch and dbch only matter for not ending a run of \'hh bytes.
#define RTF_WORDS(X) \
    X(rtf) X(ansi) X(mac) X(pc) X(pca) X(ansicpg) X(deff) X(uc) X(u) X(fonttbl) X(colortbl) \
    X(stylesheet) X(info) X(header) X(headerl) X(headerr) X(headerf) X(footer) X(footerl) X(footerr) \
    X(footerf) X(footnote) X(annotation) X(pntext) X(listtext) X(pntxta) X(pntxtb) X(nonshppict) \
    X(nonesttables) X(xe) X(tc) X(template) X(revtbl) X(filetbl) X(objdata) X(shpinst) X(do) \
    X(ftnsep) X(ftnsepc) X(aftnsep) X(aftnsepc) X(pgdsctbl) X(rsidtbl) X(datafield) X(themedata) \
    X(colorschememapping) X(latentstyles) X(datastore) X(generator) X(bkmkstart) X(bkmkend) \
    X(fldtype) X(upr) X(ud) X(shppict) X(shprslt) X(result) X(pict) X(field) X(fldinst) X(fldrslt) \
    X(listtable) X(listoverridetable) X(list) X(listlevel) X(levelnfc) X(levelnfcn) X(listid) \
    X(listoverride) X(leveltext) X(ls) X(ilvl) X(pn) X(pnlvlblt) X(pnlvlbody) X(pnlvlcont) X(pnlvl) X(pndec) \
    X(pnucrm) X(pnlcrm) X(pnucltr) X(pnlcltr) X(nesttableprops) X(par) X(sect) X(page) X(chftn) \
    X(line) X(tab) X(emdash) X(endash) X(emspace) X(enspace) X(qmspace) X(bullet) X(lquote) \
    X(rquote) X(ldblquote) X(rdblquote) X(zwj) X(zwnj) X(ltrmark) X(rtlmark) X(pard) X(ql) X(qc) \
    X(qr) X(qj) X(li) X(lin) X(ri) X(rin) X(fi) X(sb) X(sa) X(pagebb) X(intbl) X(itap) X(trowd) \
    X(trleft) X(cellx) X(clvmgf) X(clvmrg) X(clmgf) X(clmrg) X(clcbpat) X(cell) X(nestcell) X(row) \
    X(nestrow) X(plain) X(f) X(fcharset) X(cpg) X(fs) X(b) X(i) X(ul) X(uld) X(uldb) X(uldash) \
    X(ulw) X(ulwave) X(ulth) X(ulnone) X(strike) X(striked) X(super) X(sub) X(nosupersub) X(v) X(cf) \
    X(cb) X(highlight) X(chcbpat) X(red) X(green) X(blue) X(pngblip) X(jpegblip) X(picw) X(pich) \
    X(picwgoal) X(pichgoal) X(picscalex) X(picscaley) X(bin) X(hich) X(loch) X(dbch)

// The value of a word is also its index in WordNames, because both are expanded from the same
// list. W_none is 0 and doubles as the empty mark in the lookup tables. The W_ prefix is what
// allows entries such as do and template, which are C++ keywords.
enum Word : std::uint8_t {
    W_none,
#define RTF_WORD_ID(name) W_##name,
    RTF_WORDS(RTF_WORD_ID)
#undef RTF_WORD_ID
    WordCount
};
// The lookup tables store ids in one byte; a longer list would be truncated there without notice.
static_assert(WordCount <= 256);

// The empty first entry stands for W_none and keeps the names aligned with the enum, so
// WordNames[W_par] is "par".
constexpr std::string_view WordNames[] = {
    "",
#define RTF_WORD_NAME(name) #name,
    RTF_WORDS(RTF_WORD_NAME)
#undef RTF_WORD_NAME
};

// Words are looked up by a key of their letters, six bits each ('A' = 1 .. 'z' = 58), shifted in
// while the word is read: the key alone tells words of up to ten letters apart; longer ones are
// compared in full.
// Keys of longer words carry their length in the top four bits, which are clear in the keys of
// short words, so a key match alone identifies a short word.
constexpr int KeyLetters = 10;
// Ten letters of six bits fill the low 60 bits, so of a longer word the last ten letters remain.
// An 11-letter word gets 11 in the top four bits; lengths from 15 up share the value 15.
constexpr std::uint64_t LongKey(std::uint64_t k, int len)
{
    return (k & ((std::uint64_t(1) << 60) - 1)) | std::uint64_t(std::min(len, 15)) << 60;
}
// Must build the same key as scanWord, or the tables would not match the input. Example: "fs"
// gives 38 for f and 51 for s, so 38 * 64 + 51 = 2483. Upper and lower case get different codes,
// so the lookup is case-sensitive.
constexpr std::uint64_t WordKey(std::string_view s)
{
    std::uint64_t k = 0;
    for (char c : s)
        k = k << 6 | std::uint64_t(c - 0x40);
    return s.size() > size_t(KeyLetters) ? LongKey(k, int(s.size())) : k;
}

// Open addressing on the key; the table is a quarter full at most, so a probe or two.
struct WordTable {
    static constexpr std::uint32_t Size = 1024;
    // Multiplicative hashing: the shift by 54 keeps the top ten bits of the product, a slot from 0
    // to 1023. Size and the shift have to change together.
    static constexpr std::uint32_t slot(std::uint64_t key) { return std::uint32_t((key * 0x9E3779B97F4A7C15ull) >> 54); }
    std::uint64_t key[Size] = {};
    std::uint8_t id[Size] = {};
    constexpr WordTable()
    {
        // Starts at 1 because id 0 marks a free slot. A collision moves on to the next slot,
        // wrapping at the end, and lookupWord probes in the same order.
        for (int w = 1; w < WordCount; ++w) {
            const std::uint64_t k = WordKey(WordNames[w]);
            std::uint32_t i = slot(k);
            while (id[i])
                i = (i + 1) & (Size - 1);
            id[i] = std::uint8_t(w);
            key[i] = k;
        }
    }
};
constexpr WordTable Words;
// Besides keeping probes short, this guarantees free slots, and a free slot is what ends the
// search for an unknown word in lookupWord.
static_assert(WordCount * 4 <= int(WordTable::Size));

// Words of one or two letters (most of a document's: f, fs, b, i, u, cf ...) by their key alone:
// their keys are below 2^12, every longer word's key is above.
struct ShortWordTable {
    // Two letters of six bits make 4096 possible keys, so the key is the index. A three-letter
    // word starts with a code of at least 1, which puts its key at 4096 or more.
    static constexpr std::uint64_t Size = 1 << 12;
    std::uint8_t id[Size] = {};
    constexpr ShortWordTable()
    {
        for (int w = 1; w < WordCount; ++w)
            if (WordNames[w].size() <= 2)
                id[WordKey(WordNames[w])] = std::uint8_t(w);
    }
};
constexpr ShortWordTable ShortWords;

// The word of len letters at w, whose key is key; W_none when the reader does not know it.
inline Word lookupWord(std::uint64_t key, const char16_t *w, int len)
{
    // Unknown one- and two-letter words find 0 here, which is W_none, so no further test is
    // needed.
    if (key < ShortWordTable::Size)
        return Word(ShortWords.id[key]);
    // scanWord delivers the raw shifted key; the length is added here, as WordKey did when the
    // table was filled.
    if (len > KeyLetters) [[unlikely]]
        key = LongKey(key, len);
    // Ends at the first free slot: a known word would have been stored at or before it.
    for (std::uint32_t i = WordTable::slot(key);; i = (i + 1) & (WordTable::Size - 1)) {
        const int id = Words.id[i];
        if (id == 0)
            return W_none;
        if (Words.key[i] != key)
            continue;
        if (len <= KeyLetters)
            return Word(id);
        // Long words can share a key when they differ only in letters shifted out of it, so length
        // and letters are compared before the match counts. A mismatch goes on probing, since the
        // right word may sit further along.
        if (WordNames[id].size() != size_t(len))
            continue;
        int k = 0;
        while (k < len && char16_t(WordNames[id][size_t(k)]) == w[k])
            ++k;
        if (k == len)
            return Word(id);
    }
}

// Part of State, so a closing brace restores the destination of the enclosing group. addText drops
// text for the values it has no case for: Skip, ListOverrideTable, Pn and Upr.
enum class Dest : std::uint8_t {
    Body,          // document text
    Skip,          // ignored with everything inside (skipped without interpretation)
    FontTable,
    ColorTable,
    Pict,
    FieldInst,
    ListTable,
    ListOverrideTable,
    Pn,            // legacy paragraph numbering properties
    Upr,           // \upr: the ANSI alternative is ignored, its {\*\ud} is read
};

// Everything a group scopes: openGroup saves a copy and closeGroup brings it back. Settings kept
// in Parser itself, such as docCodepage_ and defaultFont_, outlive the group that sets them.
struct State {
    CharFmt chr;
    ParaFmt para;
    Dest dest = Dest::Body;
    int uc = 1;
    // An index and not a pointer, because fields_ may reallocate while groups are open. Nested
    // groups inherit it through the copied state; -1 means outside of fields.
    int field = -1;   // index into fields of the innermost \field group
    bool levelText = false;   // inside \leveltext of a list level
    bool nestProps = false;   // inside \nesttableprops (text there is read as body text: broken writers put it there)
};

// inst collects the instruction text across runs and groups; link is an index into Model::links
// and stays -1 until fieldLink finds a target.
struct Field {
    QString inst;
    int link = -1;
};

// A table under construction with its unfinished row and cell. finishCell moves the cell into the
// row, finishRow the row into the table, and closeTablesDeeperThan the table into the model.
struct OpenTable {
    Table table;
    Row row;
    Cell cell;
};

// Setting bit 0x20 folds upper case onto lower case, and the cast to 16 bits turns anything below
// 'a' into a large number, so one comparison tests both ends of the range.
inline bool isLetter(char16_t c) { return char16_t((c | 0x20) - u'a') < 26; }   // ASCII letters only

// Body text: characters a QTextDocument would turn into structure are made harmless, identically
// in both outputs: breaks become line separators, control characters and Qt's frame marks vanish.
// Soft is kept but flagged in Model::marks: plain text leaves it out (LeftOutOfPlainText).
enum BodyClass : std::uint8_t { Keep, Drop, Line, Soft };
inline BodyClass bodyClass(char16_t c)
{
    if (c >= 0x20) {
        if (c < 0x2028) [[likely]]
            return c != SoftHyphen ? Keep : Soft;
        if (c <= 0x2029)
            return Line;
        // 0xFFFC has to go because addImage writes that character as the placeholder of a picture;
        // one from the input would look like a picture without a run.
        return (c == 0xFFFC || c == 0xFDD0 || c == 0xFDD1 || c == 0xFEFF) ? Drop : Keep;
    }
    if (c == u'\t')
        return Keep;
    return (c == u'\n' || c == u'\r') ? Line : Drop;
}

// Characters that end a run of plain text in the input: group and control syntax, line ends
// (ignored there) and the bytes 0x80-0xFF (read in the current code page).
constexpr bool endsRun(char16_t c)
{
    // The input holds 16-bit units, of which 0x80 to 0xFF stand for single undecoded bytes. Units
    // above 0xFF are taken as characters already and stay in the run.
    return c == u'{' || c == u'}' || c == u'\\' || c == u'\r' || c == u'\n' || (c >= 0x80 && c <= 0xFF);
}
enum RunKind : std::uint8_t { RunKeeps, RunEnds, RunControl };
struct RunKindTable {
    std::uint8_t kind[256] = {};
    constexpr RunKindTable()
    {
        // endsRun is asked first, so CR and LF, though below 0x20, end a run instead of counting
        // as control characters.
        for (int c = 0; c < 256; ++c)
            kind[c] = endsRun(char16_t(c)) ? RunEnds : c < 0x20 ? RunControl : RunKeeps;
    }
};
constexpr RunKindTable RunTable;
inline bool isDigit(char16_t c) { return char16_t(c - u'0') < 10; }
// Returns -1 for anything that is no hex digit: controlSymbol stops reading there, while picture
// data steps over it.
inline int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Walks the input with p_, keeping the state of the current group in cur_ and those of the
// enclosing groups on stack_. Decoded text passes through addText, which routes it by cur_.dest;
// plain body runs take the shortcut readBodyRun. endParagraph cuts the body text into paragraphs
// and files them in the body or in an open cell. An object serves one run(), which moves the text
// out at its end.
class Parser {
public:
    // Keeps raw pointers into text and a reference to model, so both must outlive the parser.
    Parser(QStringView text, Model &model, bool rich)
        : p_(text.utf16()), end_(text.utf16() + text.size()), m_(model), rich_(rich)
    {
        m_.rich = rich;
        stack_.reserve(32);
        // a typical question has a handful of paragraphs: one allocation instead of several
        m_.paragraphs.reserve(16);
        m_.body.reserve(16);
    }

    void run();

private:
    // tokens
    void controlWord();
    void controlSymbol();
    void skipGroup();   // the rest of the current group, unread
    void skipBin(long long count);
    void openGroup();
    void closeGroup();
    void finish() { end_ = p_; }   // the outermost group closed: the rest of the input is not read
    // True means the word is known, even if nothing was done for it. controlWord relies on that:
    // false after \* makes it skip the group.
    bool dispatch(Word word, bool hasParam, int param);
    // False only hands the word on to dispatch; it does not mean the word is unknown.
    bool quickWord(Word word, bool hasParam, int param);

    // text
    void addChar(char16_t c);
    void addText(const char16_t *s, qsizetype n);
    void addBody(const char16_t *s, qsizetype n);
    void readBodyRun();
    void addRun(qsizetype start);
    void grow(qsizetype n);
    void addByte(unsigned char b);
    void levelTextChar(char16_t c);
    void flushBytes();
    int currentCodepage() const;
    bool currentSymbol() const;
    bool defaultSymbol() const;   // the symbol flag of \deff, for text in no known font

    // structure
    Paragraph &para() { return pending_; }
    // Level 0 is the body, level n the current cell of the nth open table. With force an empty
    // paragraph is stored too; without it the call does nothing unless content is pending.
    void endParagraph(int level, bool force);
    Container &containerFor(int level);
    void ensureDepth(int level);
    void closeTablesDeeperThan(int level);
    void finishCell(OpenTable &t);
    void finishRow(OpenTable &t, int level);
    void endCell(int level);
    void endRow(int level);
    void addImage();
    int fontIndex(int id) const;
    void finishFontName();
    void startFontEntry(int id);
    void footnoteMark();
    void fieldLink(Field &f);
    void flushFontBytes();

    const char16_t *p_;
    const char16_t *end_;
    // The last character of the input that is no letter, digit or '-': a control word starting
    // before it ends before it, so it is read without end checks.
    const char16_t *wordStop_ = nullptr;
    Model &m_;
    bool rich_;

    // The outermost group is not pushed, since run() steps over its brace itself. An empty stack
    // in closeGroup therefore means that the outermost group has ended.
    std::vector<State> stack_;
    State cur_;
    // Open groups beyond MaxDepth. They are the innermost ones, so closing braces use up this
    // count before the stack is popped.
    int overflowDepth_ = 0;
    int depth_ = 0;
    // Set by \* and taken by the next control word, whatever that word is.
    bool starred_ = false;
    int ucSkip_ = 0;

    int docCodepage_ = 1252;
    int defaultFont_ = 0;

    // Bytes waiting to be decoded together, which double-byte code pages need. They belong in the
    // text before whatever comes next, so the code flushes them before adding other text or
    // changing the group state.
    QByteArray bytes_;
    int bytesCodepage_ = 1252;
    bool bytesSymbol_ = false;
    // The last byte in bytes_ is a lead byte, so the next one completes the character, even when
    // it arrives as an ordinary text character.
    bool needTrail_ = false;

    Paragraph pending_;
    // Tells an empty pending paragraph from one with content. It is separate from the text length
    // because a picture in plain mode, or text whose characters were all dropped, counts as
    // content but adds no characters.
    bool pendingContent_ = false;
    // Model::text while it is written: text_.size() is the capacity, used_ the length.
    QString text_;
    // Points into text_, so a resize makes it stale; grow() resizes and refreshes it in one place.
    char16_t *buf_ = nullptr;
    qsizetype used_ = 0;
    qsizetype paraStart_ = 0;   // where the pending paragraph's text starts
    // Set by \page and handed to the next paragraph that ends.
    bool pageBreakNext_ = false;

    std::vector<OpenTable> open_;        // open tables, outermost first
    RowDef rowDefs_[MaxTableDepth + 1];  // row definitions per nesting level
    // Properties collected for the cell whose \cellx has not come yet.
    CellDef cellProps_[MaxTableDepth + 1];

    std::vector<Field> fields_;
    int footnotes_ = 0;

    // font table entry being read
    int fontEntry_ = -1;
    QByteArray fontName_;     // bytes not yet decoded
    QString fontNameText_;    // decoded part
    // colour table entry being read
    int red_ = 0, green_ = 0, blue_ = 0;
    // Separates an entry without components, stored as an invalid QColor, from an explicit black.
    bool colorSet_ = false;
    // picture being read
    Image pict_;
    // The first hex digit of a picture byte whose second has not been read; -1 when there is none.
    // It is a member because line breaks split the data into several addText calls.
    int hexHigh_ = -1;
};

// Formats store the position in m_.fonts, not the id from the input, so ids are translated here.
// The result is -1 for an id the font table has not defined so far.
int Parser::fontIndex(int id) const
{
    for (size_t i = 0; i < m_.fonts.size(); ++i)
        if (m_.fonts[i].id == id)
            return int(i);
    return -1;
}

// Takes the font in use, or the default font when that one is unknown. If the font found names no
// code page, the document's code page applies.
int Parser::currentCodepage() const
{
    int f = cur_.chr.font;
    if (f < 0 || f >= int(m_.fonts.size())) {
        const int d = fontIndex(defaultFont_);
        f = d;
    }
    if (f >= 0 && m_.fonts[size_t(f)].codepage > 0)
        return m_.fonts[size_t(f)].codepage;
    return docCodepage_;
}

inline bool Parser::currentSymbol() const
{
    const int f = cur_.chr.font;
    if (f >= 0 && f < int(m_.fonts.size())) [[likely]]
        return m_.fonts[size_t(f)].symbol;
    return defaultSymbol();
}

bool Parser::defaultSymbol() const
{
    const int f = fontIndex(defaultFont_);
    return f >= 0 && m_.fonts[size_t(f)].symbol;
}

// Decodes the gathered bytes in one go and sends them through addText, so they go to the
// destination of cur_. That is why it has to run before cur_ changes.
void Parser::flushBytes()
{
    if (bytes_.isEmpty())
        return;
    QString s;
    if (!bytesSymbol_)
        DecodeBytes(bytesCodepage_, bytes_.constData(), int(bytes_.size()), s);
    if (bytesSymbol_) {   // the Symbol font's own layout, byte by byte
        // One character per byte, so the size is known beforehand. The cast to unsigned char keeps
        // bytes from 0x80 up from turning negative.
        s.resize(bytes_.size());
        for (qsizetype i = 0; i < bytes_.size(); ++i)
            s[i] = QChar(SymbolToUnicode(char16_t(static_cast<unsigned char>(bytes_[i]))));
    }
    bytes_.clear();
    needTrail_ = false;
    addText(reinterpret_cast<const char16_t *>(s.utf16()), s.size());
}

// Body text and field instructions gather bytes for a later flushBytes. Font names have a buffer
// of their own, because they are decoded in the code page of the entry being defined and not of
// the font in use.
void Parser::addByte(unsigned char b)
{
    switch (cur_.dest) {
    case Dest::FontTable:
        if (b == ';')
            finishFontName();
        else if (fontName_.size() < 1024)
            fontName_.append(char(b));
        return;
    case Dest::Body:
    case Dest::FieldInst:
        break;
    case Dest::ListTable:
        levelTextChar(char16_t(b));
        return;
    default:
        return;
    }
    const int cp = currentCodepage();
    const bool sym = currentSymbol();
    // One batch is decoded with a single code page and symbol flag, so a change of either closes
    // the batch first.
    if (!bytes_.isEmpty() && (cp != bytesCodepage_ || sym != bytesSymbol_))
        flushBytes();
    bytesCodepage_ = cp;
    bytesSymbol_ = sym;
    bytes_.append(char(b));
    // A trail byte is not tested for being a lead byte, as its value may lie in the same range.
    // For two such bytes in a row the first sets the flag and the second clears it, giving one
    // character.
    if (needTrail_)
        needTrail_ = false;
    else if (IsLeadByte(cp, b))
        needTrail_ = true;
}

// The first character of a list level's \leveltext after its length byte: the bullet drawn.
void Parser::levelTextChar(char16_t c)
{
    if (!cur_.levelText || m_.lists.empty() || m_.lists.back().bullet.empty() || c < 0x20 || c == u';')
        return;
    char16_t &bullet = m_.lists.back().bullet.back();
    // Zero means not set yet, so later characters of the same level text change nothing.
    if (bullet == 0)
        bullet = c;
}

// The sink for decoded text, which the destination decides on. s must not point into text_, since
// addBody may reallocate it.
void Parser::addText(const char16_t *s, qsizetype n)
{
    if (n <= 0)
        return;
    switch (cur_.dest) {
    case Dest::Body:
        break;
    case Dest::FieldInst:
        // The length is tested before appending, so the last piece may take the instruction past
        // 4096, but nothing is added after that.
        if (cur_.field >= 0 && fields_[size_t(cur_.field)].inst.size() < 4096)
            fields_[size_t(cur_.field)].inst.append(QStringView(s, n));
        return;
    case Dest::FontTable:
        for (qsizetype i = 0; i < n; ++i) {
            if (s[i] == u';') {
                finishFontName();
            } else if (s[i] < 0x80) {   // a run of ASCII, appended at once
                // For "Arial;" j stops at 5, five characters are appended and i becomes 4, so that
                // the loop's increment lands on the semicolon.
                qsizetype j = i + 1;
                while (j < n && s[j] < 0x80 && s[j] != u';')
                    ++j;
                const qsizetype at = fontName_.size();
                fontName_.resize(at + (j - i));
                char *d = fontName_.data() + at;
                for (qsizetype k = i; k < j; ++k)
                    *d++ = char(s[k]);
                i = j - 1;
            } else if (fontNameText_.size() < 256) {
                // The ASCII part still waiting in fontName_ comes earlier in the name, so it is
                // decoded before this character is appended.
                flushFontBytes();
                fontNameText_.append(QChar(s[i]));
            }
        }
        return;
    case Dest::ColorTable:
        // Colour components arrive as control words; here just the semicolon counts, as the end of
        // an entry. "{\colortbl;\red255\green0\blue0;}" gives an invalid colour at index 0 and red
        // at index 1, which is what \cf1 then refers to.
        for (qsizetype i = 0; i < n; ++i)
            if (s[i] == u';') {
                m_.colors.push_back(colorSet_ ? QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255)) : QColor());
                red_ = green_ = blue_ = 0;
                colorSet_ = false;
            }
        return;
    case Dest::ListTable:
        for (qsizetype i = 0; i < n; ++i)
            levelTextChar(s[i]);
        return;
    case Dest::Pict:
        // Plain mode keeps no picture data; that there was a picture is recorded by addImage.
        if (!rich_)
            return;
        // Two digits make a byte: 8 then 9 gives 8 * 16 + 9 = 137, or 0x89. Other characters in
        // between are passed over without losing the first digit.
        for (qsizetype i = 0; i < n; ++i) {
            const int v = hexValue(s[i]);
            if (v < 0)
                continue;
            if (hexHigh_ < 0)
                hexHigh_ = v;
            else {
                pict_.data.append(char(hexHigh_ * 16 + v));
                hexHigh_ = -1;
            }
        }
        return;
    default:
        return;
    }
    addBody(s, n);
}

// Makes room for at least n more characters. Doubling keeps the copying proportional to the text
// length: with 250 of 256 used and n = 20, the new size is 512.
void Parser::grow(qsizetype n)
{
    const qsizetype size = std::max({used_ + n, text_.size() * 2, qsizetype(256)});
    text_.resize(size);
    buf_ = reinterpret_cast<char16_t *>(text_.data());
}

// The formatting run of the body text from start to the end of the buffer.
void Parser::addRun(qsizetype start)
{
    if (!rich_ || used_ <= start)
        return;
    Paragraph &pa = pending_;
    // Run positions count from the start of the paragraph, not of the whole text.
    const int at = int(start - paraStart_);
    const int length = int(used_ - start);
    // The link comes from the innermost field at this moment, because the group state may have
    // been copied before the link was known. Touching runs with equal formats are joined: a run at
    // 0 of length 3 and a piece at 3 of length 2 become one of length 5.
    CharFmt f = cur_.chr;
    f.link = cur_.field >= 0 ? fields_[size_t(cur_.field)].link : -1;
    // field results carry the link of their field; cur_.chr.link stays -1 outside of fields
    if (!pa.runs.empty() && pa.runs.back().image < 0 && pa.runs.back().fmt == f
        && pa.runs.back().start + pa.runs.back().length == at)
        pa.runs.back().length += length;
    else
        pa.runs.push_back(Run{at, length, f, -1});
}

void Parser::addBody(const char16_t *s, qsizetype n)
{
    // Returns before pendingContent_ is set, so hidden text alone does not create a paragraph.
    if (cur_.chr.hidden)
        return;
    pendingContent_ = true;
    // One input character yields at most one output character, so room for n is enough for the
    // whole loop.
    if (text_.size() - used_ < n)
        grow(n);
    const qsizetype start = used_;
    char16_t *d = buf_ + used_;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        switch (bodyClass(c)) {
        case Keep: *d++ = c; break;
        case Soft: *d++ = c; m_.marks = true; break;
        case Line: *d++ = 0x2028; m_.marks = true; break;
        case Drop: break;
        }
    }
    used_ = d - buf_;
    addRun(start);
}

// A run of plain body text at p_, copied as it is scanned: the common case, kept tight (locals,
// one table look-up for Latin-1).
void Parser::readBodyRun()
{
    const char16_t *q = p_;
    const char16_t *const e = end_;
    // Hidden text is stepped over up to the same end as visible text, leaving the buffer and
    // pendingContent_ untouched.
    if (cur_.chr.hidden) {
        while (q < e && !(*q < 0x100 && RunTable.kind[*q] == RunEnds))
            ++q;
        p_ = q;
        return;
    }
    pendingContent_ = true;
    const qsizetype start = used_;
    bool marks = false;
    for (;;) {
        // Asks for at most 4096 at a time instead of the whole remaining input, much of which may
        // be control words; the doubling in grow() covers longer runs.
        if (text_.size() == used_)
            grow(std::min<qsizetype>(e - q, 4096));
        // The nearer of the two ends, input and buffer. Since a step writes at most one character,
        // the inner loop needs this single bound.
        const char16_t *const lim = q + std::min<qsizetype>(text_.size() - used_, e - q);
        char16_t *d = buf_ + used_;
        while (q < lim) {
            const char16_t c = *q;
            if (c < 0x100 && RunTable.kind[c] == RunKeeps) [[likely]] {
                *d++ = c;
                ++q;
                continue;
            }
            if (c < 0x100) {
                const std::uint8_t k = RunTable.kind[c];
                // q stays on the ending character, which run() has to see.
                if (k == RunEnds)
                    break;
                ++q;
                if (k == RunKeeps || c == u'\t')
                    *d++ = c;
                continue;   // other control characters vanish
            }
            ++q;
            switch (bodyClass(c)) {
            case Keep: *d++ = c; break;
            case Soft: *d++ = c; marks = true; break;
            case Line: *d++ = 0x2028; marks = true; break;
            case Drop: break;
            }
        }
        used_ = d - buf_;
        // Stopping before lim, the end of the input or a character that ends runs completes the
        // run. The test of *q at lim avoids growing the buffer when the next character would add
        // nothing.
        if (q != lim || q == e || (*q < 0x100 && RunTable.kind[*q] == RunEnds))
            break;   // else the buffer is full: grow and go on
    }
    p_ = q;
    if (marks)
        m_.marks = true;
    addRun(start);
}

// Waiting bytes precede this character in the input, so they are flushed first. Soft hyphens,
// breaks, a full buffer and other destinations go the longer way through addText.
void Parser::addChar(char16_t c)
{
    if (!bytes_.isEmpty())
        flushBytes();
    if (cur_.dest == Dest::Body && !cur_.chr.hidden && bodyClass(c) == Keep && used_ < text_.size()) {
        // one body character (\u, symbols): the common case of addText, without the loop
        pendingContent_ = true;
        buf_[used_++] = c;
        addRun(used_ - 1);
        return;
    }
    addText(&c, 1);
}

// The font's own code page applies once \fcharset or \cpg has set one, else the document's. A name
// is cut after 256 bytes, and nothing is added to decoded text that is already that long.
void Parser::flushFontBytes()
{
    if (fontName_.isEmpty())
        return;
    int cp = docCodepage_;
    if (fontEntry_ >= 0 && fontEntry_ < int(m_.fonts.size()) && m_.fonts[size_t(fontEntry_)].codepage > 0)
        cp = m_.fonts[size_t(fontEntry_)].codepage;
    if (fontNameText_.size() < 256)
        DecodeBytes(cp, fontName_.constData(), int(std::min<qsizetype>(fontName_.size(), 256)), fontNameText_);
    fontName_.clear();
}

// An entry whose name had no closing semicolon is finished here, when the next \f arrives.
void Parser::startFontEntry(int id)
{
    if (fontEntry_ >= 0 && (!fontName_.isEmpty() || !fontNameText_.isEmpty()))
        finishFontName();
    fontName_.clear();
    fontNameText_.clear();
    // An id defined twice reuses its entry, so fontIndex has one result per id. At 65536 fonts a
    // new id gets -1, and the words and name that follow are ignored.
    int i = fontIndex(id);
    if (i < 0 && m_.fonts.size() < 65536) {
        Font f;
        f.id = id;
        m_.fonts.push_back(f);
        i = int(m_.fonts.size()) - 1;
    }
    fontEntry_ = i;
}

// The mark is counted here rather than read: the first \chftn gives 1, the next 2. Footnote groups
// are skipped unread, so the marks inside them do not count.
void Parser::footnoteMark()
{
    const QString n = QString::number(++footnotes_);
    addText(reinterpret_cast<const char16_t *>(n.utf16()), n.size());
}

void Parser::finishFontName()
{
    flushFontBytes();
    if (fontEntry_ >= 0 && fontEntry_ < int(m_.fonts.size())) {
        Font &f = m_.fonts[size_t(fontEntry_)];
        f.name = fontNameText_.trimmed();
        if (f.charset < 0 && f.name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
            f.symbol = true;   // no \fcharset: the name tells
    }
    fontName_.clear();
    fontNameText_.clear();
    // Until the next \f no entry is open, so a stray \fcharset or name after the semicolon changes
    // nothing.
    fontEntry_ = -1;
}

void Parser::openGroup()
{
    // The bytes belong to the state outside the new group and must be decoded before anything
    // inside can change it.
    if (!bytes_.isEmpty())
        flushBytes();
    ucSkip_ = 0;
    ++depth_;
    if (int(stack_.size()) >= MaxDepth) {
        ++overflowDepth_;
        return;
    }
    stack_.push_back(cur_);
}

void Parser::closeGroup()
{
    // Decoded while cur_ is still the state of the closing group, which is the one the bytes were
    // read in.
    if (!bytes_.isEmpty())
        flushBytes();
    ucSkip_ = 0;
    --depth_;
    if (overflowDepth_ > 0) {
        --overflowDepth_;
        return;
    }
    if (stack_.empty()) {
        finish();
        return;
    }
    // The closing state is examined before it is replaced, because finishing a picture or
    // numbering needs both it and the state outside. Comparing the two destinations makes this
    // happen at the outermost group of its kind: a group nested inside \pict does not add the
    // picture a second time.
    const Dest closing = cur_.dest;
    if (closing != Dest::Body) {   // body groups, the most common, end with nothing to finish
        if (closing == Dest::Pn && stack_.back().dest != Dest::Pn) {   // legacy numbering belongs to the paragraph
            // The restored state would otherwise lose the numbering, which applies to the
            // paragraph around the \pn group.
            stack_.back().para.pnKind = cur_.para.pnKind;
            stack_.back().para.pnLevel = cur_.para.pnLevel;
        }
        if (closing == Dest::FontTable && fontEntry_ >= 0 && (!fontName_.isEmpty() || !fontNameText_.isEmpty()))
            finishFontName();
        if (closing == Dest::Pict && (stack_.back().dest != Dest::Pict))
            addImage();
    }
    cur_ = stack_.back();
    stack_.pop_back();
    if (depth_ <= 0)
        finish();
}

void Parser::addImage()
{
    if (cur_.dest != Dest::Pict)
        return;
    // Called before closeGroup restores the outer state, so the surroundings of the picture are on
    // top of the stack. They decide whether it is visible, and its format and link come from
    // there.
    const State &outer = stack_.back();
    if (outer.dest != Dest::Body || outer.chr.hidden)
        return;
    // Set before the test for plain mode, so that both modes end up with the same paragraphs.
    pendingContent_ = true;
    if (!rich_)
        return;
    Paragraph &pa = pending_;
    const int at = int(used_ - paraStart_);
    if (text_.size() == used_)
        grow(1);
    // Written straight into the buffer, since addBody would drop this character. The run added
    // below ties it to the picture by index.
    buf_[used_++] = 0xFFFC;
    m_.marks = true;
    m_.images.push_back(std::move(pict_));
    Run r{at, 1, outer.chr, int(m_.images.size()) - 1};
    r.fmt.link = outer.field >= 0 ? fields_[size_t(outer.field)].link : -1;
    pa.runs.push_back(r);
    pict_ = Image();
}

void Parser::skipBin(long long count)
{
    // The count comes from the input and may be far too large; limiting it to what is left keeps
    // p_ from passing end_.
    const long long left = end_ - p_;
    p_ += std::clamp<long long>(count, 0, left);
}

void Parser::skipGroup()
{
    // Called right after a destination word: the current group's state is on top; read on to
    // its closing brace without interpreting anything but braces, escapes and \bin.
    int depth = 1;
    while (p_ < end_) {
        const char16_t c = *p_++;
        if (c == u'{')
            ++depth;
        else if (c == u'}') {
            // The brace has been consumed, so closeGroup can finish the group as if it had been
            // read normally. If the group is unterminated, p_ reaches end_ and the loop in run()
            // stops.
            if (--depth == 0) {
                ucSkip_ = 0;
                const bool wasPict = cur_.dest == Dest::Pict;
                if (wasPict)
                    cur_.dest = Dest::Skip;   // never an image from a skipped picture
                closeGroup();
                return;
            }
        } else if (c == u'\\' && p_ < end_) {
            if (isLetter(*p_)) {
                const char16_t *w = p_;
                while (p_ < end_ && isLetter(*p_))
                    ++p_;
                // \bin must be recognised even in skipped text: the bytes after it may include
                // braces, which would upset the depth count.
                const bool bin = (p_ - w == 3 && w[0] == u'b' && w[1] == u'i' && w[2] == u'n');
                bool neg = false;
                if (p_ < end_ && *p_ == u'-') {
                    neg = true;
                    ++p_;
                }
                long long n = 0;
                while (p_ < end_ && isDigit(*p_)) {
                    // Capped at 2^40, which still leaves room for one more multiplication by ten,
                    // so a long row of digits cannot overflow.
                    n = std::min<long long>(n * 10 + (*p_ - u'0'), 1LL << 40);
                    ++p_;
                }
                // A single space ends the word and is not part of the data: in "\bin3 }{}" the
                // three characters after the space are skipped.
                if (p_ < end_ && *p_ == u' ')
                    ++p_;
                if (bin && !neg)
                    skipBin(n);
            } else {
                // Steps over the escaped character, so that \{ and \} do not count as braces.
                ++p_;
            }
        }
    }
    // unterminated: the input ends inside the skipped group
}

void Parser::run()
{
    // Leading junk (a stray byte or BOM) before "{\rtf" is tolerated.
    const char16_t *begin = p_;
    for (const char16_t *q = p_; q + 5 <= end_ && q - begin < 16; ++q) {
        if (q[0] == u'{' && q[1] == u'\\' && q[2] == u'r' && q[3] == u't' && q[4] == u'f') {
            p_ = q;
            break;
        }
    }
    if (!(end_ - p_ >= 5 && p_[0] == u'{' && p_[1] == u'\\' && p_[2] == u'r' && p_[3] == u't' && p_[4] == u'f'))
        return;
    // The opening brace is passed over without openGroup: depth_ becomes 1 while the stack stays
    // empty. \rtf itself is then read as an ordinary control word.
    ++p_;
    depth_ = 1;
    wordStop_ = end_;
    // Walks back over letters, digits and minus signs at the end of the input. If it ends in
    // "\par}", wordStop_ is the brace; if it ends in "\b1", it is the backslash, and that last
    // word is read with end checks.
    while (wordStop_ > p_ && (isLetter(wordStop_[-1]) || isDigit(wordStop_[-1]) || wordStop_[-1] == u'-'))
        --wordStop_;
    wordStop_ = wordStop_ > p_ ? wordStop_ - 1 : p_;
    while (p_ < end_) {
        const char16_t c = *p_;
        switch (c) {
        case u'{':
            ++p_;
            openGroup();
            break;
        case u'}':
            ++p_;
            closeGroup();
            break;
        case u'\\':
            ++p_;
            if (p_ >= end_)
                break;
            if (isLetter(*p_))
                controlWord();
            else
                controlSymbol();
            break;
        case u'\r':
        case u'\n':
            ++p_;
            break;
        default: {
            if (ucSkip_ > 0) {
                --ucSkip_;
                ++p_;
                break;
            }
            if (cur_.dest == Dest::Skip) {
                skipGroup();
                break;
            }
            if (c >= 0x80 && c <= 0xFF) {
                addByte(static_cast<unsigned char>(c));
                ++p_;
                break;
            }
            // The lead byte may be written as \'hh and its trail byte as a plain ASCII character;
            // both must reach the same batch.
            if (needTrail_) {   // the trail byte of a double-byte character, written as text
                addByte(static_cast<unsigned char>(c));
                ++p_;
                break;
            }
            if (!bytes_.isEmpty())
                flushBytes();
            // a run of plain text
            if (cur_.dest == Dest::Body && !currentSymbol()) {
                readBodyRun();
                break;
            }
            // Text in other destinations is handed over as one slice of the input. Body text in a
            // symbol font is mapped character by character instead.
            const char16_t *s = p_;
            while (p_ < end_ && !(*p_ < 0x100 && RunTable.kind[*p_] == RunEnds))
                ++p_;
            if (currentSymbol() && cur_.dest == Dest::Body) {
                for (const char16_t *q = s; q < p_; ++q)
                    addChar(SymbolToUnicode(*q));
            } else {
                addText(s, p_ - s);
            }
            break;
        }
        }
    }
    if (!bytes_.isEmpty())
        flushBytes();
    // End of input (or of the outermost group): what is left is the last paragraph.
    while (!stack_.empty() && cur_.dest != Dest::Body) {
        cur_ = stack_.back();
        stack_.pop_back();
    }
    // Text after the last \par still becomes a paragraph, but nothing is added when none is
    // waiting.
    if (pendingContent_)
        endParagraph(cur_.para.intbl ? std::max(cur_.para.itap, 1) : 0, true);
    closeTablesDeeperThan(0);
    // Translated at the end because \deff usually comes before the font table, when the id has no
    // index yet.
    m_.defaultFont = fontIndex(defaultFont_);
    // text_ was sized for capacity; the unused tail must go before the model gets it.
    text_.truncate(used_);
    m_.text = std::move(text_);
}

void Parser::controlSymbol()
{
    const char16_t c = *p_++;
    if (c == u'\'') {
        int v = 0, n = 0;
        // Reads up to two digits: \'e9 gives 14 * 16 + 9 = 233. A character that is no hex digit
        // stays in the input as text.
        while (n < 2 && p_ < end_) {
            const int h = hexValue(*p_);
            if (h < 0)
                break;
            v = v * 16 + h;
            ++p_;
            ++n;
        }
        // Tested after the digits are read, so the whole escape counts as one fallback character
        // and no digits are left behind as text.
        if (ucSkip_ > 0) {
            --ucSkip_;
            return;
        }
        if (n == 0)
            return;
        addByte(static_cast<unsigned char>(v));
        return;
    }
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    switch (c) {
    case u'\\':
    case u'{':
    case u'}':
        // Other destinations have no use for literal braces and backslashes.
        if (cur_.dest == Dest::Body || cur_.dest == Dest::FieldInst || cur_.dest == Dest::FontTable)
            addChar(c);
        break;
    case u'~':
        addChar(0x00A0);
        break;
    case u'_':
        addChar(0x2011);
        break;
    case u'-':   // optional hyphen: kept in the text, where the layout may break a word
        if (cur_.dest == Dest::Body)
            addChar(SoftHyphen);
        break;
    case u'*':
        starred_ = true;
        break;
    case u'\r':
    case u'\n':
        // A backslash before a line end means the same as \par.
        if (!bytes_.isEmpty())
            flushBytes();
        if (cur_.dest == Dest::Body)
            endParagraph(cur_.para.intbl ? std::max(cur_.para.itap, 1) : 0, true);
        break;
    case u'\t':
        addChar(u'\t');
        break;
    default:
        break;
    }
}

// A control word's letters and parameter at q (the first letter); returns where the word ends.
// Unbounded, it relies on a character ahead that ends both letters and digits (Parser::wordStop_).
struct WordToken {
    std::uint64_t key = 0;
    int len = 0;
    bool hasParam = false;
    bool neg = false;
    std::uint64_t magnitude = 0;   // saturates at 2^32 - 1; past 2^32 the digits are only read
};
template <bool Bounded>
[[gnu::always_inline]] inline const char16_t *scanWord(const char16_t *q, const char16_t *const e, WordToken &t)
{
    const char16_t *const w = q;
    std::uint64_t key = 0;
    char16_t c;
    while ((!Bounded || q < e) && isLetter(c = *q)) {
        key = key << 6 | std::uint64_t(c - 0x40);
        ++q;
    }
    t.key = key;
    t.len = int(q - w);
    if (t.len > MaxWordLength) [[unlikely]]
        t.len = MaxWordLength;   // letters beyond are dropped
    if (!Bounded || q < e) {
        // The minus belongs to the parameter only if a digit follows; otherwise it stays in the
        // input as text.
        if (*q == u'-' && q + 1 < e && isDigit(q[1])) {
            t.neg = true;
            ++q;
        }
        unsigned d;
        if ((!Bounded || q < e) && (d = unsigned(*q) - u'0') < 10) {
            t.hasParam = true;
            std::uint64_t magnitude = d;
            ++q;
            while ((!Bounded || q < e) && (d = unsigned(*q) - u'0') < 10) {
                // Multiplication stops once the value exceeds 2^32 - 1. The largest value
                // multiplied is that limit itself, so the product fits easily in 64 bits.
                if (magnitude <= 4294967295ull)
                    magnitude = magnitude * 10 + d;
                ++q;
            }
            t.magnitude = magnitude > 4294967295ull ? 4294967295ull : magnitude;
        }
        // One space is the delimiter of the word and is swallowed; a second one is text.
        if ((!Bounded || q < e) && *q == u' ')
            ++q;
    }
    return q;
}

void Parser::controlWord()
{
    WordToken t;
    const char16_t *const w = p_;
    // Before wordStop_ some character ahead is sure to end the word, so the tests against the end
    // can be left out.
    const char16_t *const q = p_ < wordStop_ ? scanWord<false>(p_, end_, t) : scanWord<true>(p_, end_, t);
    const std::uint64_t key = t.key;
    const int len = t.len;
    const bool hasParam = t.hasParam;
    const bool neg = t.neg;
    const std::uint64_t magnitude = t.magnitude;
    p_ = q;
    // Limited to the largest int before the sign is applied, so the negation below cannot
    // overflow.
    int param = magnitude > 2147483647ull ? 2147483647 : int(magnitude);
    if (neg)
        param = -param;
    const Word word = lookupWord(key, w, len);
    const bool starred = starred_;
    // Cleared before the early returns, so \* does not carry over to a later word.
    starred_ = false;
    // A control word counts as one fallback character, and the data of a \bin goes with it, or its
    // bytes would be read as RTF.
    if (ucSkip_ > 0) {
        --ucSkip_;
        if (word == W_bin && hasParam && !neg)
            skipBin((long long)magnitude);
        return;
    }
    if (!bytes_.isEmpty() && !(word == W_hich || word == W_loch || word == W_dbch))
        flushBytes();   // the bytes read so far are text of the state before this word
    if (quickWord(word, hasParam, param))
        return;
    // An unknown word without \* is just ignored and the text after it read normally. Known words
    // return true even with \*, which is how {\*\shppict ...} gets read.
    if (!dispatch(word, hasParam, param) && starred) {
        // unknown destination marked ignorable
        cur_.dest = Dest::Skip;
        skipGroup();
    }
}

// The open table must exist, so callers run ensureDepth first or pass the current number of open
// tables. The reference is good only until open_ changes.
Container &Parser::containerFor(int level)
{
    if (level <= 0)
        return m_.body;
    return open_[size_t(level - 1)].cell.items;
}

void Parser::ensureDepth(int level)
{
    level = std::min(level, MaxTableDepth);
    // A jump from the body to level 3 opens three tables at once; the inner ones become content of
    // the outer ones when they close.
    while (int(open_.size()) < level)
        open_.emplace_back();
}

void Parser::finishCell(OpenTable &t)
{
    if (t.row.cells.size() < 256)
        t.row.cells.push_back(std::move(t.cell));
    else if (!t.row.cells.empty()) {   // too many cells: the content joins the last one
        auto &last = t.row.cells.back().items;
        last.insert(last.end(), t.cell.items.begin(), t.cell.items.end());
    }
    // The members were moved from or copied, so the next cell starts from a fresh object.
    t.cell = Cell();
}

void Parser::finishRow(OpenTable &t, int level)
{
    // Content that no \cell closed becomes the last cell of the row instead of being lost.
    if (!t.cell.items.empty())
        finishCell(t);
    if (t.row.cells.empty())
        return;
    // Copied when the row ends, so a definition written after the cell contents counts as well. It
    // stays in rowDefs_, and a following row without \trowd uses it again.
    t.row.def = rowDefs_[std::clamp(level, 0, MaxTableDepth)];
    t.table.rows.push_back(std::move(t.row));
    t.row = Row();
}

void Parser::closeTablesDeeperThan(int level)
{
    level = std::min(level, MaxTableDepth);
    while (int(open_.size()) > level) {
        const int lv = int(open_.size());
        OpenTable &t = open_.back();
        finishRow(t, lv);
        Table table = std::move(t.table);
        // Removed before containerFor is called, so that the last open table is the one around it
        // and the finished table lands in that one's cell, or in the body. The table was moved out
        // above because t refers to the popped element.
        open_.pop_back();
        // A table without rows leaves no item behind.
        if (table.rows.empty())
            continue;
        m_.tables.push_back(std::move(table));
        containerFor(int(open_.size())).push_back(Item{ItemKind::Table, int(m_.tables.size()) - 1});
    }
}

void Parser::endParagraph(int level, bool force)
{
    if (!bytes_.isEmpty())
        flushBytes();
    if (!force && !pendingContent_)
        return;
    level = std::min(level, MaxTableDepth);
    // Deeper tables close first, which puts them before this paragraph in the surrounding cell, as
    // in the input. Only then may missing levels be opened.
    closeTablesDeeperThan(level);
    ensureDepth(level);
    // The format in force where the paragraph ends applies to the whole of it, so changes made
    // halfway through count too.
    pending_.fmt = cur_.para;
    pending_.fmt.pageBreakBefore = cur_.para.pageBreakBefore || pageBreakNext_;
    pageBreakNext_ = false;
    pending_.endFmt = cur_.chr;
    // A paragraph is a slice of the common text. The next one starts where this one ends, with no
    // separator character in between.
    pending_.start = paraStart_;
    pending_.length = used_ - paraStart_;
    paraStart_ = used_;
    m_.paragraphs.push_back(std::move(pending_));
    containerFor(level).push_back(Item{ItemKind::Paragraph, int(m_.paragraphs.size()) - 1});
    pending_ = Paragraph();
    pendingContent_ = false;
}

void Parser::endCell(int level)
{
    level = std::clamp(level, 1, MaxTableDepth);
    // Forced, so an empty cell still holds one paragraph. It also opens the tables up to this
    // level, which makes the index below valid.
    endParagraph(level, true);
    finishCell(open_[size_t(level - 1)]);
}

void Parser::endRow(int level)
{
    level = std::clamp(level, 1, MaxTableDepth);
    if (!bytes_.isEmpty())
        flushBytes();
    // Text between the last \cell and \row becomes a cell of its own.
    if (pendingContent_)
        endCell(level);
    closeTablesDeeperThan(level);
    ensureDepth(level);
    finishRow(open_[size_t(level - 1)], level);
}

// The link a HYPERLINK field's instruction names, for the field's result text.
void Parser::fieldLink(Field &f)
{
    const QString inst = f.inst.trimmed();
    if (inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
        // Drops the nine letters of HYPERLINK, then takes one token per round. For "a.htm" \l
        // "top" the target is a.htm, the anchor top and the link a.htm#top.
        QString rest = inst.mid(9).trimmed();
        QString target, anchor;
        while (!rest.isEmpty()) {
            QString token;
            if (rest.startsWith(QLatin1Char('"'))) {
                const qsizetype e = rest.indexOf(QLatin1Char('"'), 1);
                // Without a closing quote the rest of the instruction is the token, and the loop
                // ends.
                token = rest.mid(1, e < 0 ? -1 : e - 1);
                rest = e < 0 ? QString() : rest.mid(e + 1).trimmed();
                if (target.isNull())
                    target = token;
                continue;
            }
            const qsizetype e = rest.indexOf(QLatin1Char(' '));
            token = rest.left(e);
            rest = e < 0 ? QString() : rest.mid(e + 1).trimmed();
            if (token == QLatin1String("\\l")) {
                if (rest.startsWith(QLatin1Char('"'))) {
                    const qsizetype q = rest.indexOf(QLatin1Char('"'), 1);
                    anchor = rest.mid(1, q < 0 ? -1 : q - 1);
                    rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
                }
            } else if (token.startsWith(QLatin1Char('\\'))) {
                // These switches take no argument, so a quoted string after one of them stays in
                // rest and can still be the target.
                if (token.size() == 2 && (token[1] == QLatin1Char('m') || token[1] == QLatin1Char('n') || token[1] == QLatin1Char('h')))
                    continue;
                // The argument must be removed with its switch, or the text of a \o "tip" would be
                // taken for the target.
                if (rest.startsWith(QLatin1Char('"'))) {   // switch with an argument
                    const qsizetype q = rest.indexOf(QLatin1Char('"'), 1);
                    rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
                }
            } else if (target.isNull()) {
                target = token;
            }
        }
        QString href = target.isNull() ? QString() : target;
        // Backslashes are doubled inside field instructions: C:\\dir becomes C:\dir.
        href.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        if (!anchor.isEmpty())
            href += QLatin1Char('#') + anchor;
        // If neither target nor anchor was found, f.link stays -1 and the result is ordinary text.
        if (!href.isEmpty()) {
            m_.links.push_back(href);
            f.link = int(m_.links.size()) - 1;
        }
    }
}

#define KW(name) case W_##name:

// The bulk of a typical document's control words (character formatting, colour table entries,
// \u): handled inline before the other words, so they cost no call.
inline bool Parser::quickWord(Word word, bool hasParam, int param)
{
    State &s = cur_;
    // A switch without a number turns the property on; \b0 turns it off.
    const auto on = [&] { return hasParam ? (param != 0) : 1; };
    switch (word) {
    KW(plain) {
        // \plain resets the format but not the link, and selects the default font rather than
        // none.
        const int link = s.chr.link;
        s.chr = CharFmt();
        s.chr.link = link;
        s.chr.font = fontIndex(defaultFont_);
        return true;
    }
    KW(f) {
        // Inside the font table \f opens a definition, elsewhere it selects a font. An undefined
        // id gives -1, which makes currentCodepage and currentSymbol fall back on the default
        // font.
        if (s.dest == Dest::FontTable)
            startFontEntry(param);
        else
            s.chr.font = fontIndex(param);
        return true;
    }
    // In half points, so 24 is 12 pt; the limits correspond to 1 and 1638 pt.
    KW(fs) s.chr.halfPoints = std::clamp(hasParam ? param : 24, 2, 3276); return true;
    KW(b) s.chr.bold = std::uint8_t(on()); return true;
    KW(i) s.chr.italic = std::uint8_t(on()); return true;
    KW(ul) s.chr.underline = std::uint8_t(on()); return true;
    KW(uld) s.chr.underline = std::uint8_t(on()); return true;
    KW(uldb) s.chr.underline = std::uint8_t(on()); return true;
    KW(uldash) s.chr.underline = std::uint8_t(on()); return true;
    KW(ulw) s.chr.underline = std::uint8_t(on()); return true;
    KW(ulwave) s.chr.underline = std::uint8_t(on()); return true;
    KW(ulth) s.chr.underline = std::uint8_t(on()); return true;
    KW(ulnone) s.chr.underline = 0; return true;
    KW(strike) s.chr.strike = std::uint8_t(on()); return true;
    KW(striked) s.chr.strike = std::uint8_t(on()); return true;
    KW(super) s.chr.valign = on() ? 1 : 0; return true;
    KW(sub) s.chr.valign = on() ? 2 : 0; return true;
    KW(nosupersub) s.chr.valign = 0; return true;
    KW(v) s.chr.hidden = std::uint8_t(on()); return true;
    // Kept as an index into the colour table and not checked here, so a reader of the model has to
    // expect indexes the table does not have.
    KW(cf) s.chr.fg = param; return true;
    KW(cb) s.chr.bg = param; return true;
    KW(highlight) s.chr.bg = param; return true;
    KW(chcbpat) s.chr.bg = param; return true;
    KW(red) red_ = param; colorSet_ = true; return true;
    KW(green) green_ = param; colorSet_ = true; return true;
    KW(blue) blue_ = param; colorSet_ = true; return true;
    KW(u) {
        if (!hasParam)
            return true;
        int v = param;
        if (v < 0)
            v += 65536;
        if (v < 0 || v > 0xFFFF)
            v = 0xFFFD;
        char16_t c = char16_t(v);
        // Symbol fonts are commonly addressed in this private range, so its characters are mapped
        // just when the font in use is a symbol font.
        if (c >= 0xF020 && c <= 0xF0FF && currentSymbol())
            c = SymbolToUnicode(c);
        addChar(c);
        // the fallback characters, when plain text, are passed over here rather than one by one
        // in the main loop
        int skip = s.uc;
        const char16_t *q = p_;
        for (char16_t n; skip > 0 && q < end_; ++q, --skip)
            if ((n = *q) == u'{' || n == u'}' || n == u'\\' || n == u'\r' || n == u'\n')
                break;
        p_ = q;
        ucSkip_ = skip;
        return true;
    }
    default:
        return false;
    }
}


// Many cases test the destination and still return true when it does not fit; the word is then
// ignored without counting as unknown.
bool Parser::dispatch(Word word, bool hasParam, int param)
{
    State &s = cur_;
    const auto on = [&] { return hasParam ? (param != 0) : 1; };
    // For Dest::Skip the group is read and closed before the lambda returns, so s then holds the
    // outer group's state and must not be changed afterwards.
    auto dest = [&](Dest d) {
        s.dest = d;
        if (d == Dest::Skip)
            skipGroup();
        return true;
    };
    // Row definitions inside \nesttableprops describe a nested table, so the level is at least 2:
    // itap 3 gives 3, itap 0 or 1 gives 2. Outside it is the outermost table.
    const auto tableLevel = [&] { return s.nestProps ? std::clamp(std::max(s.para.itap, 2), 1, MaxTableDepth) : 1; };

    switch (word) {
    // --- header
    KW(rtf) return true;
    KW(ansi) docCodepage_ = 1252; return true;
    KW(mac) docCodepage_ = 10000; return true;
    KW(pc) docCodepage_ = 437; return true;
    KW(pca) docCodepage_ = 850; return true;
    KW(ansicpg) if (hasParam && param > 0) docCodepage_ = param; return true;
    // Keeps the id, as the font table usually follows later. Until it has been read the current
    // font stays -1 and is looked up through defaultFont_.
    KW(deff) defaultFont_ = param; if (s.chr.font < 0) { const int i = fontIndex(param); if (i >= 0) s.chr.font = i; } return true;
    KW(uc) s.uc = std::clamp(hasParam ? param : 1, 0, 64); return true;
    // --- destinations
    KW(fonttbl) m_.fonts.reserve(8); return dest(Dest::FontTable);   // a typical table in one allocation
    KW(colortbl) m_.colors.reserve(16); return dest(Dest::ColorTable);
    KW(stylesheet) return dest(Dest::Skip);
    KW(info) return dest(Dest::Skip);
    KW(header) return dest(Dest::Skip);
    KW(headerl) return dest(Dest::Skip);
    KW(headerr) return dest(Dest::Skip);
    KW(headerf) return dest(Dest::Skip);
    KW(footer) return dest(Dest::Skip);
    KW(footerl) return dest(Dest::Skip);
    KW(footerr) return dest(Dest::Skip);
    KW(footerf) return dest(Dest::Skip);
    KW(footnote) return dest(Dest::Skip);
    KW(annotation) return dest(Dest::Skip);
    KW(pntext) return dest(Dest::Skip);
    KW(listtext) return dest(Dest::Skip);
    KW(pntxta) return dest(Dest::Skip);
    KW(pntxtb) return dest(Dest::Skip);
    KW(nonshppict) return dest(Dest::Skip);
    KW(nonesttables) return dest(Dest::Skip);
    KW(xe) return dest(Dest::Skip);
    KW(tc) return dest(Dest::Skip);
    KW(template) return dest(Dest::Skip);
    KW(revtbl) return dest(Dest::Skip);
    KW(filetbl) return dest(Dest::Skip);
    KW(objdata) return dest(Dest::Skip);
    KW(shpinst) return dest(Dest::Skip);
    KW(do) return dest(Dest::Skip);
    KW(ftnsep) return dest(Dest::Skip);
    KW(ftnsepc) return dest(Dest::Skip);
    KW(aftnsep) return dest(Dest::Skip);
    KW(aftnsepc) return dest(Dest::Skip);
    KW(pgdsctbl) return dest(Dest::Skip);
    KW(rsidtbl) return dest(Dest::Skip);
    KW(datafield) return dest(Dest::Skip);
    KW(themedata) return dest(Dest::Skip);
    KW(colorschememapping) return dest(Dest::Skip);
    KW(latentstyles) return dest(Dest::Skip);
    KW(datastore) return dest(Dest::Skip);
    KW(generator) return dest(Dest::Skip);
    KW(bkmkstart) return dest(Dest::Skip);
    KW(bkmkend) return dest(Dest::Skip);
    KW(fldtype) return dest(Dest::Skip);
    KW(upr) s.dest = Dest::Upr; return true;
    KW(ud) if (s.dest == Dest::Upr) s.dest = Dest::Body; return true;
    // Transparent, so that the picture inside is read. Its counterpart \nonshppict is skipped,
    // which avoids showing the same picture twice.
    KW(shppict) return true;
    KW(shprslt) return true;
    KW(result) return true;
    KW(pict) {
        // Read the same way in both modes (the picture counts where its group closes), so that
        // the plain-text path never differs from the document, even for a \pict outside a group.
        if (s.dest != Dest::Body)
            return dest(Dest::Skip);
        s.dest = Dest::Pict;
        pict_ = Image();
        hexHigh_ = -1;
        return true;
    }
    KW(field) {
        // Past the limit a group keeps the field index it inherited, and its text is still read.
        if (fields_.size() < 100000) {
            fields_.push_back(Field());
            s.field = int(fields_.size()) - 1;
        }
        return true;
    }
    KW(fldinst) {
        if (s.field < 0)
            return dest(Dest::Skip);
        s.dest = Dest::FieldInst;
        return true;
    }
    KW(fldrslt) {
        // By now the instruction is complete, as its group comes before the result. Plain mode
        // keeps no links.
        if (s.field >= 0 && rich_)
            fieldLink(fields_[size_t(s.field)]);
        s.dest = Dest::Body;
        return true;
    }
    KW(listtable) return dest(Dest::ListTable);
    KW(listoverridetable) return dest(Dest::ListOverrideTable);
    // The words that follow fill in the last list, so nothing else has to remember which one is
    // open.
    KW(list) if (s.dest == Dest::ListTable && m_.lists.size() < 4096) m_.lists.push_back(ListDef()); return true;
    KW(listlevel) {
        // Both arrays grow together, one element per level, so the same index serves number format
        // and bullet.
        if (s.dest == Dest::ListTable && !m_.lists.empty() && m_.lists.back().nfc.size() < 9) {
            m_.lists.back().nfc.push_back(0);
            m_.lists.back().bullet.push_back(0);
        }
        return true;
    }
    KW(leveltext) if (s.dest == Dest::ListTable) s.levelText = true; return true;
    KW(levelnfc) if (s.dest == Dest::ListTable && !m_.lists.empty() && !m_.lists.back().nfc.empty()) m_.lists.back().nfc.back() = param; return true;
    KW(levelnfcn) if (s.dest == Dest::ListTable && !m_.lists.empty() && !m_.lists.back().nfc.empty()) m_.lists.back().nfc.back() = param; return true;
    KW(listid) {
        // The same word has two meanings: in the list table it names the list being defined, in
        // the override table the list that an override refers to.
        if (s.dest == Dest::ListTable && !m_.lists.empty())
            m_.lists.back().id = param;
        else if (s.dest == Dest::ListOverrideTable && !m_.overrides.empty())
            m_.overrides.back().second = param;
        return true;
    }
    KW(listoverride) if (s.dest == Dest::ListOverrideTable && m_.overrides.size() < 4096) m_.overrides.push_back({0, 0}); return true;
    KW(ls) {
        // In the override table \ls is the number being defined; in a paragraph it selects one.
        // Model::listForLs joins the two.
        if (s.dest == Dest::ListOverrideTable) {
            if (!m_.overrides.empty())
                m_.overrides.back().first = param;
        } else {
            s.para.ls = param;
        }
        return true;
    }
    KW(ilvl) s.para.ilvl = std::clamp(param, 0, 8); return true;
    KW(pn) {
        if (s.dest != Dest::Body)
            return dest(Dest::Skip);
        s.dest = Dest::Pn;
        // pnKind holds the number format plus one, so that 0 can mean no numbering; \pnlvlblt
        // accordingly stores 1 + 23.
        s.para.pnKind = 1 + 0;
        return true;
    }
    KW(pnlvlblt) s.para.pnKind = 1 + 23; return true;
    KW(pnlvlbody) return true;
    KW(pnlvlcont) s.para.pnKind = 0; return true;
    // \pnlvl counts from 1, pnLevel from 0: \pnlvl1 gives 0 and \pnlvl9 gives 8.
    KW(pnlvl) s.para.pnLevel = std::clamp(param - 1, 0, 8); return true;
    KW(pndec) s.para.pnKind = 1 + 0; return true;
    KW(pnucrm) s.para.pnKind = 1 + 1; return true;
    KW(pnlcrm) s.para.pnKind = 1 + 2; return true;
    KW(pnucltr) s.para.pnKind = 1 + 3; return true;
    KW(pnlcltr) s.para.pnKind = 1 + 4; return true;
    KW(nesttableprops) s.nestProps = true; return true;

    // --- paragraphs and breaks
    KW(par) {
        // The level is 0 outside tables. Within one it is at least 1, even if \itap never gave a
        // depth.
        if (s.dest == Dest::Body)
            endParagraph(s.para.intbl ? std::max(s.para.itap, 1) : 0, true);
        return true;
    }
    KW(sect) {
        if (s.dest == Dest::Body)
            endParagraph(s.para.intbl ? std::max(s.para.itap, 1) : 0, true);
        return true;
    }
    KW(page) {
        if (s.dest == Dest::Body) {
            // Ends the paragraph only if something is in it, so a \page right after \par adds no
            // empty paragraph. The break is then carried by the paragraph that follows.
            if (pendingContent_)
                endParagraph(s.para.intbl ? std::max(s.para.itap, 1) : 0, true);
            pageBreakNext_ = true;
        }
        return true;
    }
    KW(chftn) if (s.dest == Dest::Body) footnoteMark(); return true;
    KW(line) addChar(0x2028); return true;
    KW(tab) addChar(u'\t'); return true;
    KW(emdash) addChar(0x2014); return true;
    KW(endash) addChar(0x2013); return true;
    KW(emspace) addChar(0x2003); return true;
    KW(enspace) addChar(0x2002); return true;
    KW(qmspace) addChar(0x2005); return true;
    KW(bullet) addChar(0x2022); return true;
    KW(lquote) addChar(0x2018); return true;
    KW(rquote) addChar(0x2019); return true;
    KW(ldblquote) addChar(0x201C); return true;
    KW(rdblquote) addChar(0x201D); return true;
    KW(zwj) addChar(0x200D); return true;
    KW(zwnj) addChar(0x200C); return true;
    KW(ltrmark) addChar(0x200E); return true;
    KW(rtlmark) addChar(0x200F); return true;
    KW(pard) {
        // Within a \pn group the numbering must survive the reset, as closeGroup copies it to the
        // paragraph outside.
        const bool keepPn = s.dest == Dest::Pn;
        s.para = ParaFmt();
        if (keepPn)
            s.para.pnKind = 1;
        return true;
    }
    KW(ql) s.para.align = 0; return true;
    KW(qc) s.para.align = 1; return true;
    KW(qr) s.para.align = 2; return true;
    KW(qj) s.para.align = 3; return true;
    KW(li) s.para.li = param; return true;
    KW(lin) s.para.li = param; return true;
    KW(ri) s.para.ri = param; return true;
    KW(rin) s.para.ri = param; return true;
    KW(fi) s.para.fi = param; return true;
    KW(sb) s.para.sb = param; return true;
    KW(sa) s.para.sa = param; return true;
    KW(pagebb) s.para.pageBreakBefore = on(); return true;
    // Does not lower a depth set by an earlier \itap.
    KW(intbl) s.para.intbl = true; if (s.para.itap == 0) s.para.itap = 1; return true;
    // intbl follows the depth: \itap0 leaves the tables, a higher number enters them even without
    // \intbl.
    KW(itap) s.para.itap = std::clamp(param, 0, MaxTableDepth); s.para.intbl = s.para.itap > 0; return true;

    // --- tables
    KW(trowd) rowDefs_[tableLevel()] = RowDef(); cellProps_[tableLevel()] = CellDef(); return true;
    KW(trleft) rowDefs_[tableLevel()].left = param; return true;
    KW(cellx) {
        // \cellx completes a cell: it takes the properties collected since the last one, adds the
        // right edge and starts over. The limit of 256 matches the one for cells in finishCell.
        RowDef &rd = rowDefs_[tableLevel()];
        CellDef cd = cellProps_[tableLevel()];
        cd.right = param;
        if (rd.cells.size() < 256)
            rd.cells.push_back(cd);
        cellProps_[tableLevel()] = CellDef();
        return true;
    }
    KW(clvmgf) cellProps_[tableLevel()].vFirst = true; return true;
    KW(clvmrg) cellProps_[tableLevel()].vCont = true; return true;
    KW(clmgf) cellProps_[tableLevel()].hFirst = true; return true;
    KW(clmrg) cellProps_[tableLevel()].hCont = true; return true;
    KW(clcbpat) cellProps_[tableLevel()].shading = param; return true;
    KW(cell) if (s.dest == Dest::Body) endCell(1); return true;
    // Nested cells lie at level 2 or deeper, so a missing or too small \itap is raised to 2, where
    // \cell always means level 1.
    KW(nestcell) if (s.dest == Dest::Body) endCell(std::max(s.para.itap, 2)); return true;
    KW(row) if (s.dest == Dest::Body) endRow(1); return true;
    KW(nestrow) if (s.dest == Dest::Body) endRow(std::max(s.para.itap, 2)); return true;

    // --- characters
    KW(fcharset) {
        if (s.dest == Dest::FontTable && fontEntry_ >= 0) {
            Font &f = m_.fonts[size_t(fontEntry_)];
            f.charset = param;
            // Charset 2 is the Windows symbol charset.
            f.symbol = param == 2;
            if (int cp = CodepageOfCharset(param))
                f.codepage = cp;
        }
        return true;
    }
    KW(cpg) if (s.dest == Dest::FontTable && fontEntry_ >= 0 && param > 0) m_.fonts[size_t(fontEntry_)].codepage = param; return true;

    // --- pictures
    KW(pngblip) pict_.kind = Image::Png; return true;
    KW(jpegblip) pict_.kind = Image::Jpeg; return true;
    KW(picw) pict_.picw = param; return true;
    KW(pich) pict_.pich = param; return true;
    KW(picwgoal) pict_.goalw = param; return true;
    KW(pichgoal) pict_.goalh = param; return true;
    KW(picscalex) pict_.scalex = std::clamp(param, 1, 1000); return true;
    KW(picscaley) pict_.scaley = std::clamp(param, 1, 1000); return true;
    KW(bin) {
        // The data starts right at p_, after the delimiter that scanWord took. It is jumped over
        // whatever the destination, because it is not RTF; a negative count becomes 0.
        const long long n = std::clamp<long long>(param, 0, end_ - p_);
        if (s.dest == Dest::Pict && rich_)
            for (long long i = 0; i < n; ++i)
                pict_.data.append(char(p_[i] & 0xFF));
        p_ += n;
        return true;
    }
    default:
        return false;
    }
}

#undef KW

} // namespace

bool LooksLikeRtf(QStringView text)
{
    const qsizetype limit = std::min<qsizetype>(text.size(), 21);
    for (qsizetype i = 0; i + 5 <= text.size() && i < limit; ++i)
        if (text.mid(i, 5) == QLatin1String("{\\rtf"))
            return true;
    return false;
}

bool Parse(QStringView rtf, Model &model, bool rich)
{
    // Reset first, so that a false result leaves an empty model and nothing from an earlier call.
    model = Model();
    model.rich = rich;
    if (!LooksLikeRtf(rtf))
        return false;
    Parser parser(rtf, model, rich);
    parser.run();
    return true;
}

const ListDef *Model::listForLs(int ls) const
{
    // Used as the list id itself if no override names this number. Of several overrides with the
    // same number the first one counts.
    int id = ls;
    for (const auto &o : overrides)
        if (o.first == ls) {
            id = o.second;
            break;
        }
    for (const ListDef &l : lists)
        if (l.id == id)
            return &l;
    return nullptr;
}

// Turns rows with their own cell edges into one grid whose columns lie between the distinct edges
// of all rows. With edges 0, 1000, 3000 in one row and 0, 2000, 3000 in the next there are three
// columns; the second cell of the first row spans two, as does the first cell of the second. The
// result points into table, which must outlive it.
Grid PlaceTable(const Table &table)
{
    Grid g;
    const int rows = int(table.rows.size());
    // Cell edges of every row.
    struct Span { int left, right; const Cell *cell; CellDef def; };
    std::vector<std::vector<Span>> spans;
    spans.resize(size_t(rows));
    std::vector<int> edges;
    size_t maxCells = 0;
    for (int r = 0; r < rows; ++r) {
        const Row &row = table.rows[size_t(r)];
        constexpr int Limit = 1 << 24;   // twips; keeps every sum below far from overflow
        int left = std::clamp(row.def.left, -Limit, Limit);
        int prevRight = left;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            CellDef def = i < row.def.cells.size() ? row.def.cells[i] : CellDef();
            // A cell without a definition gets 1440 twips, one inch.
            int right = i < row.def.cells.size() ? std::clamp(def.right, -Limit, Limit) : prevRight + 1440;
            if (right <= prevRight)
                right = prevRight + 1;   // unordered or missing \cellx: keep edges increasing
            spans[size_t(r)].push_back(Span{prevRight, right, &row.cells[i], def});
            edges.push_back(prevRight);
            edges.push_back(right);
            prevRight = right;
        }
        maxCells = std::max(maxCells, row.cells.size());
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // 65 edges bound 64 columns. With more, the edges are given up and the cell number becomes the
    // column.
    bool byEdges = edges.size() >= 2 && edges.size() <= 65;
    const int cols = byEdges ? int(edges.size()) - 1 : int(maxCells);
    // Tables without rows or columns, or too large, are returned as a plain sequence of cells
    // without grid positions. The product is computed in long long so that it cannot overflow
    // before the comparison.
    if (rows == 0 || cols == 0 || (long long)rows * cols > 20000 || cols > 64) {
        g.flatten = true;
        for (const Row &row : table.rows)
            for (const Cell &c : row.cells)
                g.cells.push_back(PlacedCell{0, 0, 1, 1, &c, -1});
        return g;
    }
    g.rows = rows;
    g.cols = cols;
    g.colWidths.assign(size_t(cols), 1440);
    if (byEdges)
        for (int c = 0; c < cols; ++c)
            g.colWidths[size_t(c)] = edges[size_t(c) + 1] - edges[size_t(c)];
    // Stored row by row: slot (r, c) is at r * cols + c. -1 means free.
    std::vector<int> owner(size_t(rows) * size_t(cols), -1);   // placed cell index covering each slot
    // The edge is itself in the list, so the search finds its exact position, which is the number
    // of the column starting there.
    auto colOf = [&](int edge) {
        return int(std::lower_bound(edges.begin(), edges.end(), edge) - edges.begin());
    };
    for (int r = 0; r < rows; ++r) {
        int lastPlaced = -1;
        int nextCol = 0;
        for (size_t i = 0; i < spans[size_t(r)].size(); ++i) {
            const Span &s = spans[size_t(r)][i];
            int c0 = byEdges ? colOf(s.left) : int(i);
            int c1 = byEdges ? colOf(s.right) : int(i) + 1;
            // A vertical merge may have taken more columns than its own cell had, so the next cell
            // starts no further left than the first column left over, and is at least one column
            // wide.
            c0 = std::max(c0, nextCol);
            if (c1 <= c0)
                c1 = c0 + 1;
            if (c0 >= cols)
                break;
            c1 = std::min(c1, cols);
            nextCol = c1;
            if (s.def.hCont && lastPlaced >= 0) {   // horizontal merge into the previous cell
                PlacedCell &p = g.cells[size_t(lastPlaced)];
                if (p.row == r) {
                    bool free = true;
                    // The cell to the left grows up to the end of this one, including a gap
                    // between them, if those slots are free and it covers a single row. Otherwise
                    // the cell is placed like an ordinary one. The content of a merged cell is not
                    // placed.
                    for (int c = p.col + p.colSpan; c < c1; ++c)
                        free = free && owner[size_t(r) * size_t(cols) + size_t(c)] < 0;
                    if (free && p.rowSpan == 1) {
                        for (int c = p.col + p.colSpan; c < c1; ++c)
                            owner[size_t(r) * size_t(cols) + size_t(c)] = lastPlaced;
                        p.colSpan = c1 - p.col;
                        continue;
                    }
                }
            }
            if (s.def.vCont && r > 0) {   // vertical merge into the cell above
                const int above = owner[size_t(r - 1) * size_t(cols) + size_t(c0)];
                if (above >= 0) {
                    PlacedCell &p = g.cells[size_t(above)];
                    // The cell above can grow only if it starts in the same column, reaches down
                    // to the row just above, and finds its whole width free in this row; otherwise
                    // it would no longer be a rectangle.
                    bool ok = p.col == c0 && p.row + p.rowSpan == r && p.col + p.colSpan <= cols;
                    for (int c = p.col; ok && c < p.col + p.colSpan; ++c)
                        ok = owner[size_t(r) * size_t(cols) + size_t(c)] < 0;
                    if (ok) {
                        for (int c = p.col; c < p.col + p.colSpan; ++c)
                            owner[size_t(r) * size_t(cols) + size_t(c)] = above;
                        ++p.rowSpan;
                        // The merged cell keeps the width it had above, even where this one is
                        // narrower, so the row continues after it.
                        nextCol = std::max(nextCol, p.col + p.colSpan);
                        continue;
                    }
                }
            }
            // a plain cell: the slots it covers must be free
            while (c0 < cols && owner[size_t(r) * size_t(cols) + size_t(c0)] >= 0)
                ++c0;
            if (c0 >= cols)
                break;   // no room: the cell is dropped
            // Takes the first free slot and extends until the planned end or the next occupied
            // slot, so cells do not overlap.
            int end = c0 + 1;
            while (end < c1 && owner[size_t(r) * size_t(cols) + size_t(end)] < 0)
                ++end;
            const int idx = int(g.cells.size());
            g.cells.push_back(PlacedCell{r, c0, 1, end - c0, s.cell, s.def.shading});
            for (int c = c0; c < end; ++c)
                owner[size_t(r) * size_t(cols) + size_t(c)] = idx;
            // Remembered for a following \clmrg cell in this row; the index stays valid because
            // g.cells only grows until the sort.
            lastPlaced = idx;
            nextCol = end;
        }
    }
    // slots no cell took are empty cells of the document's table
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (owner[size_t(r) * size_t(cols) + size_t(c)] < 0)
                g.cells.push_back(PlacedCell{r, c, 1, 1, nullptr, -1});
    // row-major order of the top-left slots, as the document's blocks come
    std::stable_sort(g.cells.begin(), g.cells.end(), [](const PlacedCell &a, const PlacedCell &b) {
        // The sort makes the indexes in owner stale, so nothing may use owner after this point.
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return g;
}

} // namespace RichText::Rtf
