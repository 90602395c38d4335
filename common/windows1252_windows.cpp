/*
 * Windows form of Transliterate: the character goes to UTF-16, then through WideCharToMultiByte to
 * code page 1252, and back to UTF-8; a failed step or any use of the "?" default gives empty text.
 */
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "common/utf8.h"
#include "common/windows1252.h"

namespace qifimport::cp1252 {

std::string Transliterate(char32_t codePoint) {
    std::string in;
    utf8::Append(in, codePoint);
    wchar_t wide[4];
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(),
                                               static_cast<int>(in.size()), wide, 4);
    if (wideLength <= 0) {
        return {};
    }
    // Windows' best-fit tables spell a character the code page lacks by its
    // closest relative.
    char bytes[16];
    BOOL usedDefault = FALSE;
    const int n =
        WideCharToMultiByte(1252, 0, wide, wideLength, bytes, sizeof bytes, "?", &usedDefault);
    // usedDefault is set when no best fit existed, so the default "?" is never returned as a
    // spelling.
    if (n <= 0 || usedDefault) {
        return {};
    }
    return DecodeToUtf8(std::string_view(bytes, static_cast<std::size_t>(n)));
}

}  // namespace qifimport::cp1252
