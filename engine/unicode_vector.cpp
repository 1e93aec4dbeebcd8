#include "engine/unicode_vector.h"

#if defined(__i386__) || defined(__x86_64__)

#include <tmmintrin.h>

// The 32-bit Windows build is compiled for processors without SSE2: only
// these functions use vector instructions, and only when the processor has
// SSSE3, whose byte shuffle takes the continuation bytes out of a block.
// With SSE2 alone that took longer than the word-at-a-time decoding.
#define ZORVA_SSSE3 __attribute__((target("ssse3")))
#define ZORVA_SSSE3_INLINE __attribute__((target("ssse3"), always_inline)) inline

namespace {

constexpr uint32_t kBlockBytes = 16;

// For each set of bytes of an 8-byte half to keep (bit j for byte j): the
// shuffle that moves them down in order, and how many there are.
struct KeepTables {
    alignas(8) uint8_t shuffle[256][8];
    uint8_t count[256];
    KeepTables()
    {
        for (uint32_t keep = 0; keep < 256; ++keep) {
            uint8_t n = 0;
            for (uint8_t j = 0; j < 8; ++j) {
                if (keep >> j & 1)
                    shuffle[keep][n++] = j;
            }
            count[keep] = n;
            while (n < 8)
                shuffle[keep][n++] = 0x80;
        }
    }
};

const KeepTables kKeep;

ZORVA_SSSE3_INLINE __m128i bytesOf(int b)
{
    return _mm_set1_epi8(char(b));
}

// Russian letters, the bulk of a Russian book, are decoded in the vector:
// D0 90..BF are C0..EF, D1 80..8F are F0..FF, D0 81 and D1 91 are Ё and ё.
// Bit 15 of `fast` is left out: a lead byte there ends in the next block.
ZORVA_SSSE3_INLINE __m128i russianLetters(__m128i v, __m128i next, uint32_t& fast)
{
    const __m128i d0 = _mm_cmpeq_epi8(v, bytesOf(0xD0));
    const __m128i d1 = _mm_cmpeq_epi8(v, bytesOf(0xD1));
    const __m128i upper = _mm_cmpgt_epi8(next, bytesOf(0x8F)); // 90..BF, as it is a continuation
    const __m128i firstHalf = _mm_and_si128(d0, upper);
    const __m128i secondHalf = _mm_andnot_si128(upper, d1);
    const __m128i yoUpper = _mm_and_si128(d0, _mm_cmpeq_epi8(next, bytesOf(0x81)));
    const __m128i yoLower = _mm_and_si128(d1, _mm_cmpeq_epi8(next, bytesOf(0x91)));
    fast = uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(firstHalf, secondHalf), _mm_or_si128(yoUpper, yoLower)))) &
           0x7FFF;
    __m128i letters = _mm_and_si128(firstHalf, _mm_add_epi8(next, bytesOf(0x30)));
    letters = _mm_or_si128(letters, _mm_and_si128(secondHalf, _mm_add_epi8(next, bytesOf(0x70))));
    letters = _mm_or_si128(letters, _mm_and_si128(yoUpper, bytesOf(0xA8)));
    return _mm_or_si128(letters, _mm_and_si128(yoLower, bytesOf(0xB8)));
}

// TABs, LFs and CRs are counted in each byte of a vector, which holds up
// to 255 blocks' worth before it is added up.
struct ControlCounts {
    __m128i tabs;
    __m128i lineFeeds;
    __m128i carriageReturns;
    uint32_t blocks;
};

ZORVA_SSSE3_INLINE uint32_t sumOfBytes(__m128i v)
{
    const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
    return uint32_t(_mm_cvtsi128_si32(sums)) + uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

ZORVA_SSSE3_INLINE void addUpControls(ControlCounts& vectors, DecodedText& counts)
{
    counts.tabs += sumOfBytes(vectors.tabs);
    counts.lineFeeds += sumOfBytes(vectors.lineFeeds);
    counts.carriageReturns += sumOfBytes(vectors.carriageReturns);
    vectors = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), 0};
}

ZORVA_SSSE3_INLINE void countControls(__m128i v, ControlCounts& vectors, DecodedText& counts)
{
    vectors.tabs = _mm_sub_epi8(vectors.tabs, _mm_cmpeq_epi8(v, bytesOf(0x09)));
    vectors.lineFeeds = _mm_sub_epi8(vectors.lineFeeds, _mm_cmpeq_epi8(v, bytesOf(0x0A)));
    vectors.carriageReturns = _mm_sub_epi8(vectors.carriageReturns, _mm_cmpeq_epi8(v, bytesOf(0x0D)));
    if (++vectors.blocks == 255)
        addUpControls(vectors, counts);
}

} // namespace

bool decodeVectorsAvailable()
{
    // It may run before the constructors that would set up the answer.
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

ZORVA_SSSE3 DecodeState decodeVectorBlocks(const uint8_t* in, uint32_t size, uint8_t* out, DecodeState state,
                                          const uint8_t* pairByte)
{
    uint32_t k = state.read;
    uint32_t n = state.written;
    DecodedText counts = state.counts;
    ControlCounts controls = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), 0};
    while (size - k >= kBlockBytes) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        const uint32_t highBits = uint32_t(_mm_movemask_epi8(v));
        if (highBits == 0) {
            countControls(v, controls, counts);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), v);
            k += kBlockBytes;
            n += kBlockBytes;
            continue;
        }
        const __m128i continuations = _mm_cmplt_epi8(v, bytesOf(0xC0));
        const __m128i leads = _mm_and_si128(_mm_cmpgt_epi8(v, bytesOf(0xC1)), _mm_cmplt_epi8(v, bytesOf(0xE0)));
        const uint32_t continuationBits = uint32_t(_mm_movemask_epi8(continuations));
        const uint32_t leadBits = uint32_t(_mm_movemask_epi8(leads));
        // Only ASCII, and each lead byte followed by one continuation byte.
        if ((continuationBits | leadBits) != highBits || continuationBits != ((leadBits << 1) & 0xFFFF))
            break;
        // A character begun in the last byte is left to the next block. In
        // place, with nothing dropped yet, the store would reach that byte.
        const uint32_t openLead = leadBits >> 15;
        if ((openLead & uint32_t(out + n == in + k)) != 0)
            break;

        // Each character's byte goes where its first byte was.
        const __m128i next = _mm_srli_si128(v, 1);
        uint32_t fast;
        const __m128i letters = russianLetters(v, next, fast);
        __m128i values;
        if ((leadBits & 0x7FFF & ~fast) == 0) {
            values = _mm_or_si128(_mm_andnot_si128(leads, v), letters);
        } else {
            alignas(16) uint8_t block[kBlockBytes + 1];
            alignas(16) uint8_t decoded[kBlockBytes];
            _mm_store_si128(reinterpret_cast<__m128i*>(block), v);
            block[kBlockBytes] = 0;
            for (uint32_t j = 0; j < kBlockBytes; ++j)
                decoded[j] = pairByte[block[j] | block[j + 1] << 8];
            values = _mm_load_si128(reinterpret_cast<const __m128i*>(decoded));
        }
        countControls(v, controls, counts);
        const uint32_t keep = ~continuationBits;
        const uint32_t low = keep & 0xFF;
        const uint32_t high = keep >> 8 & 0xFF;
        const __m128i lowShuffle = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeep.shuffle[low]));
        const __m128i highShuffle = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeep.shuffle[high]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), _mm_shuffle_epi8(values, lowShuffle));
        n += kKeep.count[low];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), _mm_shuffle_epi8(_mm_srli_si128(values, 8), highShuffle));
        n += kKeep.count[high] - openLead;
        k += kBlockBytes - openLead;
    }
    addUpControls(controls, counts);
    state.read = k;
    state.written = n;
    state.counts = counts;
    return state;
}

ZORVA_SSSE3 DecodeState decodeUtf16VectorBlocks(const uint8_t* in, uint32_t size, bool bigEndian, uint8_t* out,
                                               DecodeState state, const uint8_t* unitByte)
{
    uint32_t k = state.read;
    uint32_t n = state.written;
    DecodedText counts = state.counts;
    ControlCounts controls = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), 0};
    const __m128i sign = _mm_set1_epi16(short(0x8000));
    while (size - k >= kBlockBytes) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        if (bigEndian)
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        // The units compared as signed numbers: only those below U+0460.
        const __m128i listed = _mm_cmplt_epi16(_mm_xor_si128(v, sign), _mm_set1_epi16(short(0x0460 ^ 0x8000)));
        if (_mm_movemask_epi8(listed) != 0xFFFF)
            break;
        const __m128i ascii = _mm_cmplt_epi16(v, _mm_set1_epi16(0x80));
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x040F)),
                                              _mm_cmplt_epi16(v, _mm_set1_epi16(0x0450)));
        const __m128i yoUpper = _mm_cmpeq_epi16(v, _mm_set1_epi16(0x0401));
        const __m128i yoLower = _mm_cmpeq_epi16(v, _mm_set1_epi16(0x0451));
        __m128i values;
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ascii, letters), _mm_or_si128(yoUpper, yoLower))) == 0xFFFF) {
            // U+0410..U+044F are C0..FF.
            values = _mm_or_si128(_mm_and_si128(ascii, v),
                                  _mm_and_si128(letters, _mm_sub_epi16(v, _mm_set1_epi16(0x0350))));
            values = _mm_or_si128(values, _mm_and_si128(yoUpper, _mm_set1_epi16(0xA8)));
            values = _mm_or_si128(values, _mm_and_si128(yoLower, _mm_set1_epi16(0xB8)));
        } else {
            alignas(16) uint16_t units[kBlockBytes / 2];
            alignas(16) uint16_t decoded[kBlockBytes / 2];
            _mm_store_si128(reinterpret_cast<__m128i*>(units), v);
            for (uint32_t j = 0; j < kBlockBytes / 2; ++j)
                decoded[j] = unitByte[units[j]];
            values = _mm_load_si128(reinterpret_cast<const __m128i*>(decoded));
        }
        const __m128i text = _mm_packus_epi16(values, _mm_setzero_si128());
        countControls(text, controls, counts);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), text);
        k += kBlockBytes;
        n += kBlockBytes / 2;
    }
    addUpControls(controls, counts);
    state.read = k;
    state.written = n;
    state.counts = counts;
    return state;
}

#else

bool decodeVectorsAvailable()
{
    return false;
}

DecodeState decodeVectorBlocks(const uint8_t*, uint32_t, uint8_t*, DecodeState state, const uint8_t*)
{
    return state;
}

DecodeState decodeUtf16VectorBlocks(const uint8_t*, uint32_t, bool, uint8_t*, DecodeState state, const uint8_t*)
{
    return state;
}

#endif

bool gDecodeVectors = decodeVectorsAvailable();
