// The bidirectional algorithm's weak, neutral and implicit rules for one left-to-right line: the
// labels are one line each, their captions never carry explicit embeddings.
#include "bidi.h"

#include <QChar>

#include <algorithm>

namespace forms::detail {
namespace {

enum Type : std::uint8_t { L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON };

Type typeOf(char32_t c) {
    switch (QChar::direction(c)) {
        case QChar::DirL: return L;
        case QChar::DirR: return R;
        case QChar::DirAL: return AL;
        case QChar::DirEN: return EN;
        case QChar::DirES: return ES;
        case QChar::DirET: return ET;
        case QChar::DirAN: return AN;
        case QChar::DirCS: return CS;
        case QChar::DirNSM: return NSM;
        case QChar::DirBN: return BN;
        case QChar::DirB: return B;
        case QChar::DirS: return S;
        case QChar::DirWS: return WS;
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI: return L;  // taken as the strong type they open
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI: return R;
        default: return ON;
    }
}

bool strongOrNumber(Type t) { return t == L || t == R || t == EN || t == AN; }

}  // namespace

bool turnsRightToLeft(char32_t c) {
    const Type t = typeOf(c);
    return t == R || t == AL || t == AN;
}

std::vector<std::uint8_t> bidiLevels(const QList<uint>& text) {
    const std::size_t n = std::size_t(text.size());
    std::vector<Type> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = typeOf(text[qsizetype(i)]);
    // W1: a mark takes its base's type. W2, W3: numbers after Arabic letters are Arabic numbers,
    // and Arabic letters are right to left.
    Type strong = L;
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i] == NSM) t[i] = i ? t[i - 1] : L;
        if (t[i] == L || t[i] == R || t[i] == AL) strong = t[i];
        if (t[i] == EN && strong == AL) t[i] = AN;
    }
    for (Type& x : t)
        if (x == AL) x = R;
    // W4: one separator between two numbers of a kind joins them. W5: terminators next to a
    // European number are part of it. W6: the rest are neutral.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (t[i - 1] == EN && t[i + 1] == EN && (t[i] == ES || t[i] == CS)) t[i] = EN;
        if (t[i - 1] == AN && t[i + 1] == AN && t[i] == CS) t[i] = AN;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i] != ET) continue;
        std::size_t j = i;
        while (j < n && t[j] == ET) ++j;
        const bool number = (i > 0 && t[i - 1] == EN) || (j < n && t[j] == EN);
        for (std::size_t k = i; k < j; ++k) t[k] = number ? EN : ON;
        i = j - 1;
    }
    for (Type& x : t)
        if (x == ES || x == ET || x == CS || x == BN || x == B || x == S || x == WS) x = ON;
    // W7: European numbers after left-to-right text are left to right.
    strong = L;
    for (Type& x : t) {
        if (x == L || x == R) strong = x;
        if (x == EN && strong == L) x = L;
    }
    // N1, N2: neutrals between two sides of one direction take it (numbers count as right to
    // left), the others the line's.
    for (std::size_t i = 0; i < n; ++i) {
        if (strongOrNumber(t[i])) continue;
        std::size_t j = i;
        while (j < n && !strongOrNumber(t[j])) ++j;
        const auto side = [](Type x) { return x == L ? L : R; };
        const Type before = i > 0 ? side(t[i - 1]) : L, after = j < n ? side(t[j]) : L;
        for (std::size_t k = i; k < j; ++k) t[k] = before == after ? before : L;
        i = j - 1;
    }
    // I1 on a level-0 line.
    std::vector<std::uint8_t> levels(n);
    for (std::size_t i = 0; i < n; ++i) levels[i] = t[i] == L ? 0 : (t[i] == R ? 1 : 2);
    return levels;
}

std::vector<std::size_t> visualOrder(const std::vector<std::uint8_t>& levels) {
    std::vector<std::size_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const std::uint8_t highest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    for (int level = highest; level >= 1; --level) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (levels[order[i]] < level) continue;
            std::size_t j = i;
            while (j < order.size() && levels[order[j]] >= level) ++j;
            std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
            i = j;
        }
    }
    return order;
}

}  // namespace forms::detail
