#include "conversion/kernels/TwoByteBlocks.h"

#include "conversion/kernels/ReplacementTable.h"

#include "conversion/kernels/Avx2Lanes.h"

namespace viralon::kernels {

namespace {

constexpr std::uint8_t kUnsupportedLead = 0xFF;
constexpr std::uint8_t kMaxLookedLeads = 2;

bool isItself(const ReplacementTable::ReplacementSlot& slot, char32_t c)
{
    return slot.size == 2 && static_cast<unsigned char>(slot.bytes[0]) == (0xC0 | (c >> 6)) &&
           static_cast<unsigned char>(slot.bytes[1]) == (0x80 | (c & 0x3F));
}

} // namespace

Compiled TwoByteBlocks::compile(const ReplacementTable& table)
{
    if (!coreHasAvx2())
        return declined("the processor has no AVX2");
    if (!table.unfit().empty())
        return declined(table.unfit());
    if (table.hasCombinations())
        return declined("it takes no letter combinations");
    std::unique_ptr<TwoByteBlocks> kernel(new TwoByteBlocks);
    if (std::string reason = kernel->build(table); !reason.empty())
        return declined(std::move(reason));
    return {std::move(kernel), {}};
}

std::string TwoByteBlocks::build(const ReplacementTable& table)
{
    if (std::string reason = buildAsciiRows(table, tables_.ascii); !reason.empty())
        return reason;
    for (unsigned low = 0; low < 32; ++low)
        tables_.leadClass[low / 16][low % 16] = kUnsupportedLead; // 0xC0, 0xC1: never leads
    std::uint8_t looked = 0;
    for (unsigned lead = 0xC2; lead <= 0xDF; ++lead) {
        if (std::string reason = addLead(table, lead, looked); !reason.empty())
            return reason;
    }
    return {};
}

// The characters under one first byte: all themselves, or looked up in the next free rows.
std::string TwoByteBlocks::addLead(const ReplacementTable& table, unsigned lead,
                                   std::uint8_t& looked)
{
    const ReplacementTable::ReplacementSlot* const slots = table.slots();
    const char32_t base = (lead & 0x1F) << 6;
    bool itself = true;
    for (char32_t c = base; c < base + 64; ++c)
        itself = itself && isItself(slots[c], c);
    std::uint8_t& leadClass = tables_.leadClass[(lead & 0x10) >> 4][lead & 0x0F];
    if (itself) {
        leadClass = 0;
        return {};
    }
    if (looked == kMaxLookedLeads)
        return "two-byte characters under more than two first bytes have rules";
    leadClass = ++looked;
    for (unsigned tail = 0; tail < 64; ++tail) {
        const ReplacementTable::ReplacementSlot& slot = slots[base + tail];
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(slot.bytes[i]); };
        const unsigned key = (looked - 1u) * 64 + tail;
        std::uint8_t* const tailBytes[2] = {&tables_.tailFirst[key / 16][key % 16],
                                            &tables_.tailSecond[key / 16][key % 16]};
        std::uint8_t* const headBytes[2] = {&tables_.headFirst[key / 16][key % 16],
                                            &tables_.headSecond[key / 16][key % 16]};
        // The second byte's lane takes the last one or two bytes, the first byte's lane the
        // rest; a lane of two bytes needs a second byte that is not NUL.
        const std::size_t size = slot.size;
        if (size == 0 || size > 4)
            return "a two-byte character's piece is not one to four bytes";
        const std::size_t head = size > 2 ? size - 2 : 0;
        for (std::size_t i = 0; i < head; ++i)
            *headBytes[i] = byte(i);
        for (std::size_t i = head; i < size; ++i)
            *tailBytes[i - head] = byte(i);
        if ((head == 2 && byte(1) == 0) || (size - head == 2 && byte(size - 1) == 0) ||
            (head > 0 && byte(0) == 0))
            return "a two-byte character's piece has NUL where a lane's second byte goes";
        tables_.longReplacements = tables_.longReplacements || head > 0;
    }
    return {};
}

namespace {

using namespace avx2;

// Each byte moved one place down (to a lower address) across the whole register, zero in.
VIRALON_AVX2 __m256i shiftDown1(__m256i bytes)
{
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(bytes, bytes, 0x81), bytes, 1);
}

VIRALON_AVX2 __m256i byteIs(__m256i bytes, int mask, int value)
{
    return _mm256_cmpeq_epi8(_mm256_and_si256(bytes, _mm256_set1_epi8(static_cast<char>(mask))),
                             _mm256_set1_epi8(static_cast<char>(value)));
}

// A block's characters: which bytes start one, and whether the block holds only ASCII and
// well-formed two-byte characters (a first byte may end it).
struct Shape
{
    bool simple;
    std::uint32_t starts;
    std::size_t bytes;
};

VIRALON_AVX2 Shape shapeOf(__m256i bytes)
{
    const std::uint32_t high = bitsOf(_mm256_movemask_epi8(bytes));
    const std::uint32_t continuation = bitsOf(_mm256_movemask_epi8(byteIs(bytes, 0xC0, 0x80)));
    const std::uint32_t lead = bitsOf(_mm256_movemask_epi8(byteIs(bytes, 0xE0, 0xC0)));
    const bool simple = (continuation | lead) == high && continuation == lead << 1;
    const std::uint32_t leadAtEnd = lead >> 31;
    return {simple, ~continuation & ~(leadAtEnd << 31), TwoByteBlocks::kBlock - leadAtEnd};
}

template <bool kLongReplacements>
VIRALON_AVX2 bool lanesOf(const TwoByteBlocks::Tables& tables, __m256i bytes, Lanes& lanes)
{
    // Each first byte's class, and at each second byte that of the byte before.
    const __m256i low = _mm256_and_si256(bytes, _mm256_set1_epi8(0x0F));
    const __m256i upper = byteIs(bytes, 0x10, 0x10);
    const __m256i isLead = byteIs(bytes, 0xE0, 0xC0);
    const __m256i leadClass = _mm256_and_si256(
        isLead, _mm256_blendv_epi8(_mm256_shuffle_epi8(row(tables.leadClass[0]), low),
                                   _mm256_shuffle_epi8(row(tables.leadClass[1]), low), upper));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(leadClass, _mm256_set1_epi8(-1))) != 0)
        return false;
    const __m256i isTail = byteIs(bytes, 0xC0, 0x80);
    const __m256i classBefore = shiftUp<1>(leadClass);
    const __m256i looked =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(classBefore, _mm256_setzero_si256()), isTail);
    // The key of a looked-up character at its second byte; 0x80 (no row) elsewhere.
    const __m256i key = _mm256_blendv_epi8(
        _mm256_set1_epi8(-128),
        _mm256_or_si256(_mm256_and_si256(bytes, _mm256_set1_epi8(0x3F)),
                        _mm256_and_si256(_mm256_cmpeq_epi8(classBefore, _mm256_set1_epi8(2)),
                                         _mm256_set1_epi8(0x40))),
        looked);
    Replacements ascii = plainReplacements(tables.ascii, bytes);
    const RowPicks picks = rowPicks(key);
    const __m256i tailFirst = lookUp(tables.tailFirst, key, picks);
    const __m256i tailSecond = lookUp(tables.tailSecond, key, picks);
    __m256i headFirst = _mm256_setzero_si256();
    __m256i headSecond = _mm256_setzero_si256();
    if constexpr (kLongReplacements) {
        headFirst = lookUp(tables.headFirst, key, picks);
        headSecond = lookUp(tables.headSecond, key, picks);
    }
    // Second bytes of characters that are themselves write both their bytes.
    const __m256i itself = _mm256_andnot_si256(looked, isTail);
    __m256i first = _mm256_blendv_epi8(ascii.first, tailFirst, looked);
    first = _mm256_blendv_epi8(first, shiftUp<1>(bytes), itself);
    __m256i second = _mm256_blendv_epi8(ascii.second, tailSecond, looked);
    second = _mm256_blendv_epi8(second, bytes, itself);
    // First bytes write the head of a long replacement, if any; else nothing.
    __m256i silent = isLead;
    if constexpr (kLongReplacements) {
        const __m256i headFirstHere = shiftDown1(headFirst);
        first = _mm256_blendv_epi8(first, headFirstHere, isLead);
        second = _mm256_blendv_epi8(second, shiftDown1(headSecond), isLead);
        silent = _mm256_and_si256(isLead, _mm256_cmpeq_epi8(headFirstHere, _mm256_setzero_si256()));
    } else {
        second = _mm256_andnot_si256(isLead, second);
    }
    lanes = {first, second,
             bitsOf(_mm256_movemask_epi8(_mm256_cmpeq_epi8(second, _mm256_setzero_si256()))),
             bitsOf(_mm256_movemask_epi8(silent))};
    return true;
}

template <bool kLongReplacements>
[[gnu::target("avx2,popcnt")]] BlockRun convertBlocks(const TwoByteBlocks::Tables& tables,
                                                      const char* p, const char* decidedEnd,
                                                      const char* textEnd, char* out)
{
    constexpr auto kBlock = static_cast<std::ptrdiff_t>(TwoByteBlocks::kBlock);
    BlockRun run{p, out};
    const auto blockFits = [&](const char* at) {
        return decidedEnd - at >= kBlock && textEnd - at >= kBlock;
    };
    if (!blockFits(p))
        return run;
    __m256i bytes = loadBlock(p);
    DeferredWriter writer(out);
    for (;;) {
        const Shape shape = shapeOf(bytes);
        Lanes lanes;
        if (!shape.simple || !lanesOf<kLongReplacements>(tables, bytes, lanes))
            break;
        p += shape.bytes;
        const bool more = blockFits(p);
        if (more)
            bytes = loadBlock(p);
        writer.add(lanes);
        if (!more)
            break;
    }
    run.next = p;
    run.out = writer.finish();
    return run;
}

} // namespace

BlockRun TwoByteBlocks::run(const char* p, const TextBounds& bounds, char* out,
                            std::span<const Kernel* const>) const
{
    if (tables_.longReplacements)
        return convertBlocks<true>(tables_, p, bounds.decidedEnd, bounds.end, out);
    return convertBlocks<false>(tables_, p, bounds.decidedEnd, bounds.end, out);
}

} // namespace viralon::kernels
