/*
 * Converts text between UTF-8, code page 932 and UTF-16. The code page 932 directions go through
 * iconv, and each call opens its own Converter. Its Run feeds the input through a fixed buffer; on
 * a sequence iconv cannot take, a length function for that direction says how many bytes to skip,
 * and "?" is written in their place. The UTF-8 and UTF-16 directions are decoded and encoded by
 * hand, with U+FFFD in place of malformed input.
 */
#include "common/Sjis.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace tolvane {
namespace {

// One iconv conversion descriptor for the length of one conversion.
class Converter {
  public:
    // iconv_open reports failure with (iconv_t)-1, not null. A pair of names the C library does
    // not know throws std::runtime_error, which reaches the caller of the conversion.
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(handle_); }
    // Copying is deleted so that only one object closes the descriptor.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; an input sequence that cannot be converted is skipped (`skip` gives its
    // length) and `replacement` is written in its place.
    template <typename SkipLength>
    std::string Run(std::string_view in, std::string_view replacement, SkipLength skip) {
        std::string out;
        out.reserve(in.size() * 2 + 8);
        // iconv takes a non-const input pointer but only reads through it.
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char buffer[4096];
        // Each pass converts into the 4096-byte buffer and appends what it produced before
        // checking the result, so output written before an error is kept.
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (rc != static_cast<std::size_t>(-1)) continue;
            // E2BIG only means the buffer filled up; the next pass goes on with a fresh buffer
            // from where iconv stopped.
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: an input that cannot be converted or is cut off.
            std::size_t n = skip(reinterpret_cast<const unsigned char*>(inPtr), inLeft);
            // Keeping the skip between one byte and the bytes left keeps the loop moving and
            // inside the input.
            if (n == 0 || n > inLeft) n = 1;
            inPtr += n;
            inLeft -= n;
            out.append(replacement);
            // The call with null buffers puts the descriptor back in its initial shift state
            // before the next pass.
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    iconv_t handle_;
};

std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t left) {
    std::size_t n = 1;
    // The lead byte alone sets the expected length; a first byte that is ASCII or a continuation
    // byte (0x80 to 0xBF) gives 1.
    if (p[0] >= 0xF0)
        n = 4;
    else if (p[0] >= 0xE0)
        n = 3;
    else if (p[0] >= 0xC0)
        n = 2;
    if (n > left) n = left;
    // Stop at the first byte that is not a continuation byte.
    for (std::size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return i;
    return n;
}

}  // namespace

int SjisCharLength(unsigned char lead) {
    return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
}

std::string Utf8ToSjis(std::string_view utf8) {
    Converter c("CP932", "UTF-8");
    return c.Run(utf8, "?", Utf8SequenceLength);
}

std::string SjisToUtf8(std::string_view sjis) {
    Converter c("UTF-8", "CP932");
    return c.Run(sjis, "?", [](const unsigned char* p, std::size_t left) -> std::size_t {
        // A double-byte lead takes its second byte along only when that byte is at least 0x40;
        // otherwise only the lead is skipped, and a following '1' is read again on its own.
        return (SjisCharLength(p[0]) == 2 && left >= 2 && p[1] >= 0x40) ? 2 : 1;
    });
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    while (i < utf8.size()) {
        const std::size_t n = Utf8SequenceLength(p + i, utf8.size() - i);
        // cp stays U+FFFD when the length from Utf8SequenceLength does not match the lead byte, as
        // for a lone continuation byte or a cut-off sequence.
        char32_t cp = 0xFFFD;
        if (n == 1 && p[i] < 0x80)
            cp = p[i];
        else if (n == 2 && p[i] >= 0xC0 && p[i] < 0xE0)
            cp = ((p[i] & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
        else if (n == 3 && p[i] >= 0xE0 && p[i] < 0xF0)
            cp = ((p[i] & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
        else if (n == 4 && p[i] >= 0xF0)
            cp = ((p[i] & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                 (p[i + 3] & 0x3Fu);
        i += n;
        // Above U+FFFF a surrogate pair is written: U+1F600 minus 0x10000 is 0xF600, which gives
        // 0xD83D and then 0xDE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // Four-byte leads such as F5 can decode above U+10FFFF; those values become U+FFFD.
            out.push_back(u'\uFFFD');
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        // The code point takes one, two, three or four bytes, by the bounds 0x80, 0x800 and
        // 0x10000.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace tolvane
