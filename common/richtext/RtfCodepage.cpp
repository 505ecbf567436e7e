/*
 * Turns bytes of Windows and Mac code pages into Unicode. DecodeBytes fetches a converter from a
 * process-wide cache, which opens it through ICU on first use and keeps it. Single-byte pages are
 * unrolled into a table at that moment, so their bytes are translated without ICU or a lock; other
 * pages go through the shared ICU converter under the cache's mutex, because it carries state. The
 * charset and lead-byte lookups keep no state, and Symbol text is mapped by fixed tables instead
 * of ICU.
 */
#include "richtext/RtfCodepage.h"

#include <unicode/ucnv.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace RichText::Rtf {

int CodepageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 83: return 10005;
    case 84: return 10004;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;   // 1 (default), 2 (symbol), 256 (Mac "default") and unknown
    }
}

// Looks at the first byte only; whether a valid second byte follows is not checked. Single-byte
// pages give false for any byte.
bool IsLeadByte(int cp, unsigned char b)
{
    switch (cp) {
    // The gap from 0xA0 to 0xDF matters: half-width katakana there are single bytes, so 0x83
    // starts a pair but 0xB1 stands alone.
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936: case 949: case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    case 10001: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 10002: case 10003: case 10008: return b >= 0xA1 && b <= 0xFE;
    default: return false;
    }
}

namespace {

// A null result makes the caller try "windows-" plus the number, which is how 1250 to 1258 are
// found. Mac pages for Japanese, Chinese and Korean use the Windows page of the same script.
const char *icuName(int cp)
{
    switch (cp) {
    case 437: return "ibm-437";
    case 850: return "ibm-850";
    case 852: return "ibm-852";
    case 866: return "ibm-866";
    case 874: return "windows-874";
    case 932: return "windows-932";
    case 936: return "windows-936";
    case 949: return "windows-949";
    case 950: return "windows-950";
    case 1361: return "ibm-1363";   // Johab; ICU lacks it, the Korean converter comes closest
    case 10000: return "macintosh";
    case 10001: return "windows-932";
    case 10002: return "windows-950";
    case 10003: return "windows-949";
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10008: return "windows-936";
    case 10029: return "x-mac-centraleurroman";
    case 10079: return "x-mac-turkish";
    case 10081: return "x-mac-turkish";
    case 10082: return "x-mac-croatian";
    case 10021: return "windows-874";
    default: return nullptr;
    }
}

// Owns its ICU converter; copying is forbidden because two copies would close the same handle.
struct Converter {
    Converter() = default;
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    ~Converter()
    {
        if (cnv)
            ucnv_close(cnv);
    }
    UConverter *cnv = nullptr;
    bool doubleByte = false;
    std::array<char16_t, 256> table{};   // single-byte code pages: the whole page, read from ICU once
};

// Entries are added but not removed, and each lives in its own heap object, so a reference from
// get() stays valid after the lock is released and while the map grows.
class Converters {
public:
    const Converter &get(int cp)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(cp);
        if (it != map_.end())
            return *it->second;
        auto c = std::make_unique<Converter>();
        UErrorCode status = U_ZERO_ERROR;
        const char *name = icuName(cp);
        std::string fallback = "windows-" + std::to_string(cp);
        c->cnv = ucnv_open(name ? name : fallback.c_str(), &status);
        // The replacement is stored under the requested number, so a page that failed to open is
        // not tried again.
        if (U_FAILURE(status) || !c->cnv) {
            // ICU calls return at once when given a failed status, so it has to be reset before
            // the next one.
            status = U_ZERO_ERROR;
            c->cnv = ucnv_open("windows-1252", &status);
        }
        c->doubleByte = c->cnv && ucnv_getMaxCharSize(c->cnv) > 1;
        // Bytes map to themselves until the page is read; this remains in use if no converter
        // could be opened.
        for (int b = 0; b < 256; ++b)
            c->table[b] = char16_t(b);
        if (c->cnv && !c->doubleByte) {
            // Decodes each byte alone from a reset state. A byte that does not give exactly one
            // UTF-16 unit becomes U+FFFD.
            for (int b = 0; b < 256; ++b) {
                char byte = char(b);
                UChar out[4];
                status = U_ZERO_ERROR;
                ucnv_reset(c->cnv);
                const int n = ucnv_toUChars(c->cnv, out, 4, &byte, 1, &status);
                c->table[b] = (U_SUCCESS(status) && n == 1) ? char16_t(out[0]) : char16_t(0xFFFD);
            }
        }
        // Taken before the move: the pointer changes owner, but the object stays where it is.
        const Converter &ref = *c;
        map_.emplace(cp, std::move(c));
        return ref;
    }
    // Shared with DecodeBytes for converter calls. get() locks it too and it is not recursive, so
    // it must not be held while calling get().
    std::mutex &mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::map<int, std::unique_ptr<Converter>> map_;
};

Converters &converters()
{
    // Created on first use; the language guarantees a single initialisation even with several
    // threads.
    static Converters instance;
    return instance;
}

} // namespace

void DecodeBytes(int cp, const char *bytes, int length, QString &out)
{
    if (length <= 0)
        return;
    if (cp <= 0)
        cp = 1252;
    const Converter &c = converters().get(cp);
    if (!c.doubleByte || !c.cnv) {
        // One byte gives one character, so the final size is known beforehand and the table fills
        // it directly.
        const qsizetype at = out.size();
        out.resize(at + length);
        char16_t *dst = reinterpret_cast<char16_t *>(out.data()) + at;
        for (int i = 0; i < length; ++i)
            dst[i] = c.table[static_cast<unsigned char>(bytes[i])];
        return;
    }
    // Locked only after get() has returned, since locking earlier would deadlock. It also keeps
    // two threads from using one converter at once.
    std::lock_guard<std::mutex> lock(converters().mutex());
    // Drops state left by earlier text, so a two-byte character must arrive whole within one call.
    ucnv_reset(c.cnv);
    const qsizetype at = out.size();
    // Makes room for two units per byte plus two, so 3 bytes get 8, and trims to the real length
    // afterwards.
    out.resize(at + 2 * qsizetype(length) + 2);
    UErrorCode status = U_ZERO_ERROR;
    const int n = ucnv_toUChars(c.cnv, reinterpret_cast<UChar *>(out.data() + at), int(2 * length + 2), bytes, length, &status);
    // If the conversion fails, out goes back to its earlier length and these bytes add nothing.
    out.resize(U_SUCCESS(status) && n >= 0 ? at + n : at);
}

char16_t SymbolToUnicode(char16_t c)
{
    // The Symbol font's layout (Adobe Symbol encoding); Windows writes it as bytes or as U+F020..U+F0FF.
    static const char16_t upper[] = {   // 0x20..0x7E
        0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
        0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
        0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
        0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
        0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
        0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
        0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
        0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C};
    static const char16_t high[] = {   // 0xA0..0xFE
        0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
        0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
        0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
        0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
        0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
        0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
        0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0xF8FF, 0x232A, 0x222B, 0x2320,
        0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD};
    // Brings both spellings to the byte value: U+F0B7 and 0xB7 both read high[0x17], the bullet
    // U+2022.
    char16_t b = c;
    if (b >= 0xF000 && b <= 0xF0FF)
        b = char16_t(b - 0xF000);
    // The table starts at 0x20, so 0x61 reads upper[0x41], the Greek alpha U+03B1.
    if (b >= 0x20 && b <= 0x7E)
        return upper[b - 0x20];
    if (b >= 0xA0 && b <= 0xFE)
        return high[b - 0xA0];
    // Outside both tables the original character is returned, not the reduced byte: U+F07F stays
    // U+F07F.
    return c;
}

} // namespace RichText::Rtf
