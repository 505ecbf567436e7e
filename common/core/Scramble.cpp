/*
 * Turns text into hexadecimal and back in two stages, and builds the role and permission encodings
 * on that. substitute() replaces the bytes 32 to 127 through a permutation mixed with a running
 * value; keyStream() then XORs the bytes with the key and a running value of its own. Unscrambling
 * undoes the stages in reverse order. Both directions must step their running values alike, and
 * stored texts stay readable only while the constants and steps remain as they are.
 */
#include "core/Scramble.h"

#include <QByteArray>
#include <array>
#include <cstdint>

namespace Scramble {

namespace {

// Permutation of the 96 printable codes 32..127 (as 0..95).
constexpr std::array<std::uint8_t, 96> Permutation = {
    86, 28, 82, 51, 24, 41, 83, 63, 66, 57, 19, 23, 38, 30, 92, 11, 61, 54, 22, 56, 49, 47, 33, 74,
    39, 68, 89, 58, 94, 64, 17, 71, 91, 27, 93, 52, 5,  20, 73, 31, 55, 80, 62, 10, 37, 35, 70, 21,
    48, 18, 25, 3,  50, 69, 32, 42, 78, 72, 77, 76, 12, 46, 0,  87, 29, 81, 43, 9,  53, 79, 16, 8,
    34, 4,  65, 85, 84, 13, 7,  1,  6,  14, 88, 40, 26, 44, 2,  15, 90, 59, 75, 60, 67, 95, 45, 36};

// Needs a table that holds each value from 0 to 95 exactly once; with a duplicate, some codes
// could not be turned back.
constexpr std::array<std::uint8_t, 96> inverseOf(const std::array<std::uint8_t, 96> &p)
{
    std::array<std::uint8_t, 96> inv{};
    for (std::uint8_t i = 0; i < 96; ++i)
        inv[p[i]] = i;
    return inv;
}
constexpr std::array<std::uint8_t, 96> InversePermutation = inverseOf(Permutation);

constexpr unsigned RotationBits = 5;
// Four low bits: XOR with a value below 32 keeps a code inside its block of 32 codes.
constexpr std::uint32_t LowBitsMask = 0x0F;

// n must be 1 to 31: with 0 the right shift would be by 32, which C++ leaves undefined for a
// 32-bit value.
constexpr std::uint32_t rotl32(std::uint32_t v, unsigned n) { return (v << n) | (v >> (32 - n)); }
constexpr std::uint8_t rotl8(std::uint8_t v, unsigned n) { return std::uint8_t((v << n) | (v >> (8 - n))); }

bool isPrintable(std::uint8_t c) { return c >= 32 && c <= 127; }

// Shared by both directions: rotate on counters that are not multiples of 4, then keep only
// the low bits of the lowest byte. Returns those low bits.
std::uint32_t advanceMask(std::uint32_t &running, std::uint32_t counter)
{
    if (counter % 4 != 0)
        running = rotl32(running, RotationBits);
    // The mask clears bits 4 to 7 in the running value itself, not just in the result. The upper
    // 24 bits stay and reach the low end through later rotations.
    running &= ~(0xFFu & ~LowBitsMask);
    return running & LowBitsMask;
}

// Bytes outside 32..127 pass unchanged and leave `running` alone, though `counter` still falls.
// The XOR keeps a code within 0..95 (95 ^ 15 is 80), so a replaced byte stays printable and
// unsubstitute() skips the same positions.
QByteArray substitute(const QByteArray &in)
{
    QByteArray out = in;
    std::uint32_t running = std::uint32_t(in.size());
    std::uint32_t counter = std::uint32_t(in.size());
    for (qsizetype i = 0; i < in.size(); ++i, --counter) {
        const auto c = std::uint8_t(in[i]);
        if (!isPrintable(c))
            continue;
        const std::uint32_t low = advanceMask(running, counter);
        const std::uint32_t combined = Permutation[c - 32] ^ low;
        running += counter + combined;
        out[i] = char(combined + 32);
    }
    return out;
}

QByteArray unsubstitute(const QByteArray &in)
{
    QByteArray out = in;
    std::uint32_t running = std::uint32_t(in.size());
    std::uint32_t counter = std::uint32_t(in.size());
    for (qsizetype i = 0; i < in.size(); ++i, --counter) {
        const auto c = std::uint8_t(in[i]);
        if (!isPrintable(c))
            continue;
        const std::uint32_t low = advanceMask(running, counter);
        const std::uint32_t scrambled = c - 32u;
        // Adds the scrambled code, as substitute() does, and not the recovered one; otherwise the
        // two running values would part after the first replaced byte.
        running += counter + scrambled;
        out[i] = char(InversePermutation[scrambled ^ low] + 32);
    }
    return out;
}

// Its own inverse.
QByteArray keyStream(const QByteArray &in, const QByteArray &key)
{
    // Also keeps the modulo below from dividing by zero.
    if (key.isEmpty())
        return in;
    QByteArray out = in;
    // Depends on the key's length and the position, never on the data, which is why a second pass
    // restores the input. A 3-byte key starts at 2, and the first step gives 0xEF.
    auto running = std::uint8_t(key.size() - 1);
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (running & 0x10)
            running ^= 0x01;
        running = rotl8(std::uint8_t(~running), 3);
        // Takes the key from its last byte backwards and repeats it: "abc" gives c, b, a, c.
        const char keyByte = key[key.size() - 1 - (i % key.size())];
        out[i] = char(std::uint8_t(in[i]) ^ std::uint8_t(keyByte) ^ running);
    }
    return out;
}

} // namespace

// Compared exactly when a role is read, so changing a marker makes the roles already stored with
// it read as Damaged.
const QString AdministratorMarker = QStringLiteral("QRN-ROLE-ADMIN-7F3C");
const QString UserMarker = QStringLiteral("QRN-ROLE-USER-2B91");

QString ScrambleText(const QString &text, const QString &key)
{
    return QString::fromLatin1(keyStream(substitute(text.toUtf8()), key.toUtf8()).toHex().toUpper());
}

QString UnscrambleText(const QString &scrambled, const QString &key)
{
    const QByteArray hex = scrambled.toLatin1();
    if (hex.size() % 2 != 0)
        return {};
    // fromHex() skips characters that are not hexadecimal, so a damaged text would otherwise
    // decode to shifted bytes.
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return {};
    return QString::fromUtf8(unsubstitute(keyStream(QByteArray::fromHex(hex), key.toUtf8())));
}

QString ScrambleRole(Role role, const QString &loginName)
{
    Q_ASSERT(role != Role::Damaged);
    return ScrambleText(role == Role::Administrator ? AdministratorMarker : UserMarker, loginName);
}

Role UnscrambleRole(const QString &adminTier1, const QString &loginName)
{
    const QString marker = UnscrambleText(adminTier1, loginName);
    if (marker == AdministratorMarker)
        return Role::Administrator;
    if (marker == UserMarker)
        return Role::User;
    return Role::Damaged;
}

bool IsValidPermissionText(const QString &flags)
{
    if (flags.size() != PermissionCount)
        return false;
    for (QChar c : flags)
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            return false;
    return true;
}

QString UpgradedPermissions(const QString &scrambled, const QString &loginName)
{
    QString flags = UnscrambleText(scrambled, loginName);
    // A text that already has 29 flags stops here, so running the upgrade twice does not insert a
    // second flag.
    if (flags.size() != LegacyPermissionCount)
        return {};
    // Index 7 counts from zero: flags 0 to 6 stay, and the old 7 to 27 move to 8 to 28.
    flags.insert(7, QLatin1Char('1'));
    return ScrambleText(flags, loginName);
}

} // namespace Scramble
